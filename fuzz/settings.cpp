// The settings file read as the game reads it, then through the game's
// settings functions.
#include <allegro.h>

#include "platform/settings.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartAllegro();
    const std::string path = InputFile(data, size, "virus.cfg");
    OpenSettings(path.c_str());
    // Unsigned: a stored value may be as large as an int holds.
    unsigned sum = 0;
    for (const char* key : {"Level", "Music", "Sound", "Sensitivity", "sound"})
        sum += static_cast<unsigned>(ReadSetting(key)) + static_cast<unsigned>(ReadStoredSetting(key));
    sum += static_cast<unsigned>(EffectVolume());
    Keep(sum);
    Keep(static_cast<unsigned>(SettingsText().size()));
    return 0;
}
