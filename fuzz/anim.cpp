// An animation description file: read, timed, and ticked.
#include "anim.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = InputFile(data, size, "anim.txt");
    try {
        Anim anim;
        anim.LoadTiming(path.c_str());
        for (int t = 0; t < 64; ++t) {
            anim.Tick();
            anim.Grab();
        }
    } catch (const char*) {
    }
    return 0;
}
