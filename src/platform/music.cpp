#include "platform/music.h"

#include <allegro.h>
#include <dumb.h>

struct MusicPlayer {
    AUDIOSTREAM* stream = nullptr;
    DUH_SIGRENDERER* renderer = nullptr;
    int channels = 2;
    long bufsize = 0;
    float freq = 0;
    float volume = 1.0f;
    bool paused = false;
    bool ended = false;
};

namespace {
const int kStreamBits = 16;
const int kStreamVolume = 255;
const int kCentrePan = 128;
// DUMB's position unit is 1/65536 of a second.
const float kDumbTimeUnit = 65536.0f;
}  // namespace

MusicPlayer* al_start_duh(DUH* duh, int n_channels, long pos, float volume, long bufsize, int freq)
{
    if (!duh || n_channels < 1 || n_channels > 2 || bufsize <= 0 || freq <= 0)
        return nullptr;
    MusicPlayer* player = new MusicPlayer;
    player->channels = n_channels;
    player->bufsize = bufsize;
    player->freq = static_cast<float>(freq);
    player->volume = volume;
    player->renderer = duh_start_sigrenderer(duh, 0, n_channels, pos);
    if (player->renderer)
        player->stream = play_audio_stream(bufsize, kStreamBits, n_channels == 2, freq, kStreamVolume,
                                           kCentrePan);
    if (!player->renderer || !player->stream) {
        al_stop_duh(player);
        return nullptr;
    }
    return player;
}

int al_poll_duh(MusicPlayer* player)
{
    if (!player)
        return 1;
    if (player->paused || player->ended)
        return player->ended;
    // Allegro hands out one free part of the stream at a time; fill every
    // part that has been played since the last poll.
    while (void* buffer = get_audio_stream_buffer(player->stream)) {
        // Allegro streams take unsigned samples.
        long rendered = duh_render(player->renderer, kStreamBits, 1, player->volume,
                                   kDumbTimeUnit / player->freq, player->bufsize, buffer);
        if (rendered < player->bufsize) {
            // Past the end: pad with silence (unsigned 16-bit midpoint).
            unsigned short* samples = static_cast<unsigned short*>(buffer);
            for (long i = rendered * player->channels; i < player->bufsize * player->channels; ++i)
                samples[i] = 0x8000;
            player->ended = true;
        }
        free_audio_stream_buffer(player->stream);
        if (player->ended)
            break;
    }
    return player->ended;
}

void al_pause_duh(MusicPlayer* player)
{
    if (!player || player->paused)
        return;
    voice_stop(player->stream->voice);
    player->paused = true;
}

void al_resume_duh(MusicPlayer* player)
{
    if (!player || !player->paused)
        return;
    voice_start(player->stream->voice);
    player->paused = false;
}

void al_duh_set_volume(MusicPlayer* player, float volume)
{
    if (player)
        player->volume = volume;
}

void al_stop_duh(MusicPlayer* player)
{
    if (!player)
        return;
    if (player->stream)
        stop_audio_stream(player->stream);
    if (player->renderer)
        duh_end_sigrenderer(player->renderer);
    delete player;
}
