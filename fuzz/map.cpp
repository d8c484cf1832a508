// A map image loaded the way the game loads one: Level::LoadBitmapMap.
#include "base/error.h"
#include "image.h"
#include "platform/mapfiles.h"
#include "sim/level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartAllegro();
    const std::string path = ImageInput(data, size);
    Level level;
    level.mapReader = &SharedMapFiles();
    try {
        level.LoadBitmapMap(path.c_str());
    } catch (const GameError&) {
    }
    return 0;
}
