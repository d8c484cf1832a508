#include "settings.h"

#include <allegro.h>

namespace {
const char* const kSection = "config";
// One slider step of the sound setting in play_sample volume units.
const float kVolumePerStep = 25.6f;
}  // namespace

int ReadSetting(const char* key)
{
    return get_config_int(kSection, key, 0);
}

void WriteSetting(const char* key, int value)
{
    set_config_int(kSection, key, value);
    flush_config_file();
}

int EffectVolume()
{
    // The top of the slider gives 256 and an edited file more, but
    // play_sample takes 0 to 255.
    int volume = static_cast<int>(ReadSetting("sound") * kVolumePerStep);
    if (volume < 0)
        return 0;
    if (volume > 255)
        return 255;
    return volume;
}
