// Our playback layer for DUMB modules: DUMB renders the module, an Allegro
// audio stream plays it. The game polls it to keep the stream fed.
#pragma once

struct DUH;
struct MusicPlayer;

// Starts playing `duh` from `pos` (65536ths of a second) with n_channels
// (1 or 2), volume 0.0 to 1.0, a stream of bufsize samples at freq Hz.
// Returns null when the stream or the renderer cannot be started.
MusicPlayer* al_start_duh(DUH* duh, int n_channels, long pos, float volume, long bufsize, int freq);
// Refills whatever part of the stream has been played. Returns nonzero
// when the module has ended.
int al_poll_duh(MusicPlayer* player);
void al_pause_duh(MusicPlayer* player);
void al_resume_duh(MusicPlayer* player);
void al_duh_set_volume(MusicPlayer* player, float volume);
// Stops and frees the player; a null player is ignored.
void al_stop_duh(MusicPlayer* player);
