// Sound effects. Every effect of the game goes through PlayEffect, so the
// volume rule lives in one place and tests can listen in.
#pragma once

struct SAMPLE;

// Plays the sample once, centred, at normal speed, at the effect volume
// of the "sound" setting.
void PlayEffect(SAMPLE* sample);

// Where PlayEffect sends a sample and its volume: Allegro's play_sample
// unless a test puts a recorder here.
extern void (*effectSink)(SAMPLE* sample, int volume);
