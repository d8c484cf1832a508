// A demo file read with ParseDemo; what it accepts must survive being
// written out and read again unchanged.
#include <cstdlib>

#include "demo/demo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Demo demo;
    std::string error;
    if (!ParseDemo(data, size, demo, error))
        return 0;
    const std::string once = EncodeDemo(demo);
    Demo again;
    if (!ParseDemo(reinterpret_cast<const uint8_t*>(once.data()), once.size(), again, error))
        abort();  // the reader refuses what the writer wrote
    if (EncodeDemo(again) != once)
        abort();  // reading and writing lost or changed something
    return 0;
}
