// The fixed-rate clock: tick and frame counters fed by timer callbacks,
// and the rule for catching up with ticks that piled up.
#pragma once

#include <atomic>
#include <functional>

// Logic ticks due and not yet run; the 16 ms timer adds one.
extern std::atomic<int> logic;
// Frames drawn since the last one-second timer event.
extern std::atomic<int> frame_count;
// Frames drawn in the last full second.
extern std::atomic<int> fps;
// Set when the player closes the window; the game ends as if Quit was chosen.
extern std::atomic<bool> closeRequested;

// Length of one logic tick.
constexpr int kTickMs = 16;
// A backlog larger than this after a tick is dropped: a machine that
// cannot keep up slows the game down instead of spending whole frames on
// ticks.
constexpr int kMaxBacklog = 10;

// Runs the ticks pending in `pending`, calling `tick` for each; returns how
// many ran. With B ticks pending and none added meanwhile, B <= 11 runs all
// of them and B >= 12 runs one and drops the rest.
int RunPendingTicks(std::atomic<int>& pending, const std::function<void()>& tick);
