#include "platform/music.h"

namespace {
// Often enough for the buffer StartMusic is given in play, and no more.
const int kMusicPollTicks = 5;
}  // namespace

AL_DUH_PLAYER* StartMusic(DUH* duh, int channels, long pos, float volume, long bufsize, int freq)
{
    if (!duh || channels < 1 || channels > 2 || bufsize <= 0 || freq <= 0)
        return nullptr;
    // `pos` and `volume` go through as given.
    return al_start_duh(duh, channels, pos, volume, bufsize, freq);
}

void PollMusic(AL_DUH_PLAYER* player)
{
    static int counter = 0;
    if (counter % kMusicPollTicks == 0)
        al_poll_duh(player);
    ++counter;
}
