#include "anim.h"

#include <fstream>
#include <string>

#include "aglhelper.h"
#include "debug.h"

void Anim::Load(const char* filename)
{
    std::ifstream in(filename);
    if (!in)
        throw "Failed to load anim file";
    in >> frameDelay;
    countdown = frameDelay;
    frame = 0;
    int count = 0;
    in >> count;
    // A file without frames would leave nothing to tick or grab, and the
    // first tick would wrap the frame modulo zero.
    if (!in || count < 1)
        throw "Failed to load anim file";
    for (int i = 0; i < count; ++i) {
        std::string image;
        in >> image;  // a missing name stays empty and fails to load below
        // Logged first, so a failing image is the last line in the log.
        debug << LOG_AT << filename << ": " << image << std::endl;
        frames.push_back(makeTexture(image.c_str()));
    }
    loaded = true;
}

void Anim::Tick()
{
    if (!loaded)
        return;
    --countdown;
    if (countdown < 1) {
        countdown = frameDelay;
        frame = (frame + 1) % static_cast<int>(frames.size());
    }
}

unsigned int Anim::Grab() const
{
    if (!loaded)
        throw "Can't grab images from unloaded animation!";
    return frames[frame];
}

unsigned int Anim::Grab(int index) const
{
    if (!loaded)
        throw "Can't grab images from unloaded animation!";
    return frames[index];
}
