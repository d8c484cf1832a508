// An animation description file: read, timed, and ticked; the frame it
// shows must always be one of its frames.
#include <cstdlib>

#include "base/error.h"
#include "sim/anim.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = InputFile(data, size, "anim.txt");
    try {
        Anim anim;
        anim.LoadTiming(path.c_str());
        for (int t = 0; t < 64; ++t) {
            anim.Tick();
            if (anim.frame < 0 || anim.frame >= anim.frameCount)
                abort();
        }
    } catch (const GameError&) {
    }
    return 0;
}
