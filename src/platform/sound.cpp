#include "platform/sound.h"

#include <allegro.h>

#include "platform/settings.h"

namespace {
const int kCentrePan = 128;
const int kNormalSpeed = 1000;

void PlayThroughAllegro(SAMPLE* sample, int volume)
{
    // A level built without resources has no samples; it plays silently.
    if (sample)
        play_sample(sample, volume, kCentrePan, kNormalSpeed, FALSE);
}
}  // namespace

void (*effectSink)(SAMPLE* sample, int volume) = PlayThroughAllegro;

void PlayEffect(SAMPLE* sample)
{
    effectSink(sample, EffectVolume());
}
