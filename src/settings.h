// The integer settings of "virus.cfg", section "config". Key lookup
// ignores case, so "Music" and "music" are one setting.
#pragma once

int ReadSetting(const char* key);

// Stores a setting and puts it on disk at once, so progress and options
// survive the process being killed right after.
void WriteSetting(const char* key, int value);

// Effect volume for play_sample from the "sound" setting (0 to 10).
int EffectVolume();
