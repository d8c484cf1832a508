// The soundtrack plays through DUMB's own Allegro glue (aldumb.h, Debian's
// libaldmb1-dev): al_start_duh, al_poll_duh, al_pause_duh, al_resume_duh,
// al_duh_set_volume and al_stop_duh, each of which takes an empty player
// and does nothing with it.
#pragma once

#include <aldumb.h>

// al_start_duh, with what it cannot take refused first: the library leaves
// those checks to assertions that a release build drops. A buffer of no
// samples divides by zero in Allegro's stream, a rate of 0 makes every poll
// render for ever, and a channel count other than 1 or 2 renders more
// channels than the stream holds. Null for those and for no module.
AL_DUH_PLAYER* StartMusic(DUH* duh, int channels, long pos, float volume, long bufsize, int freq);

// Called once a logic tick: refills the player's buffer on every fifth
// tick, counted over the whole run (play and playback alike), every 80 ms.
void PollMusic(AL_DUH_PLAYER* player);
