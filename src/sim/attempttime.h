// The time of an attempt at a map, in ticks of play.
//
// A tick counts when the player starts it calm (calmness above 0): the
// breakdown's fade does not count, nor does anything outside the ticks
// (the menus, the loading, the moments before the first tick), since the
// world does not move then. A finished attempt has no fade in it, so its
// time is all of its ticks. The game's tally, its records, --levelstat,
// the demo playback and demoverify all count this way.
#pragma once

#include <string>

#include "sim/rules.h"

class Level;

// Whether the tick about to run on this world counts in the time.
bool TickCountsInTime(const Level& before);

// Minutes, seconds and hundredths of `ticks` of 16 ms, the hundredths cut
// (not rounded), so a time never shows more than was played: "0:03.36",
// "12:05.00".
std::string TimeText(long ticks);

// Whole seconds to ticks, rounded up: a par of 20 s is 1250 ticks.
long TicksOfSeconds(long seconds);

// Whole seconds as a par is shown: "0:25", "1:05".
std::string SecondsText(long seconds);
