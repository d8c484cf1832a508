/*
 * Decides which ticks count towards an attempt's time, and turns ticks and whole seconds into text
 * or seconds into ticks.
 */
#include "sim/attempttime.h"

#include <cstdio>

#include "sim/level.h"

bool TickCountsInTime(const Level& before)
{
    return before.calmness > 0;
}

std::string TimeText(long ticks)
{
    if (ticks < 0)
        ticks = 0;
    // Widened before multiplying, as long may have only 32 bits; 210 ticks make 3360 ms, so 336
    // hundredths.
    const long long hundredths = static_cast<long long>(ticks) * rules::kTickMs / 10;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
    return text;
}

long TicksOfSeconds(long seconds)
{
    // Adding the divisor less one rounds up: 1 s gives 1015 / 16 = 63 ticks, not 62.
    return (seconds * 1000 + rules::kTickMs - 1) / rules::kTickMs;
}

std::string SecondsText(long seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
    return text;
}
