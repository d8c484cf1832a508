#include "sim/anim.h"

#include <fstream>

#include "base/debug.h"
#include "base/error.h"

AnimFile ReadAnimFile(const char* filename)
{
    std::ifstream in(filename);
    if (!in) {
        debug << LOG_AT << filename << ": " << OpenProblemOr(filename, "cannot be opened") << std::endl;
        throw FatalError("Failed to load anim file");
    }
    AnimFile file;
    in >> file.frameDelay;
    if (!in) {
        // A folder opens as a stream too, and only its reads fail.
        debug << LOG_AT << filename << ": "
              << OpenProblemOr(filename, "the frame delay is missing or not a whole number in range") << std::endl;
        throw FatalError("Failed to load anim file");
    }
    int count = 0;
    in >> count;
    if (!in) {
        debug << LOG_AT << filename << ": the frame count is missing or not a whole number in range" << std::endl;
        throw FatalError("Failed to load anim file");
    }
    // A file without frames would leave nothing to tick or grab, and the
    // first tick would wrap the frame modulo zero.
    if (count < 1) {
        debug << LOG_AT << filename << ": the frame count is " << count << ", less than 1" << std::endl;
        throw FatalError("Failed to load anim file");
    }
    for (int i = 0; i < count; ++i) {
        std::string image;
        in >> image;
        file.images.push_back(image);
        // Past the end every name is empty: one says so, and a count far
        // beyond the file must not fill memory with more of them.
        if (!in)
            break;
    }
    return file;
}

void Anim::Start(const AnimFile& file)
{
    frameCount = static_cast<int>(file.images.size());
    frameDelay = file.frameDelay;
    countdown = frameDelay;
    frame = 0;
    loaded = true;
}

void CheckFrameNames(const char* filename, const AnimFile& file)
{
    for (const std::string& image : file.images) {
        if (image.empty()) {
            debug << LOG_AT << filename << ": names fewer frame images than its count" << std::endl;
            throw FatalError("failed to load texture");
        }
    }
}

void Anim::LoadTiming(const char* filename)
{
    AnimFile file = ReadAnimFile(filename);
    CheckFrameNames(filename, file);
    Start(file);
}

void Anim::Tick()
{
    if (!loaded)
        return;
    // The countdown would drop below 1 on this tick: compared before the
    // decrease, so that the most negative delay cannot wrap around.
    if (countdown <= 1) {
        countdown = frameDelay;
        frame = (frame + 1) % frameCount;
    } else {
        --countdown;
    }
}

