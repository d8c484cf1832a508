/*
 * Starts module playback once the arguments pass a check.
 */
#include "platform/music.h"

AL_DUH_PLAYER* StartMusic(DUH* duh, int channels, long pos, float volume, long bufsize, int freq)
{
    if (!duh || channels < 1 || channels > 2 || bufsize <= 0 || freq <= 0)
        return nullptr;
    // `pos` and `volume` go through as given.
    return al_start_duh(duh, channels, pos, volume, bufsize, freq);
}
