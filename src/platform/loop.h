// The fixed-rate clock: tick and frame counters fed by timer callbacks,
// and the rule for catching up with ticks that piled up.
#pragma once

#include <atomic>
#include <functional>

#include "sim/rules.h"

// Logic ticks due and not yet run; the 16 ms timer adds one.
extern std::atomic<int> logic;
// Frames drawn since the last one-second timer event.
extern std::atomic<int> frame_count;
// Frames drawn in the last full second.
extern std::atomic<int> fps;
// Set when the player closes the window; the game ends as if Quit was chosen.
extern std::atomic<bool> closeRequested;

// Length of one logic tick.
using rules::kTickMs;
// A backlog larger than this after a tick is dropped: a machine that
// cannot keep up slows the game down instead of spending whole frames on
// ticks.
constexpr int kMaxBacklog = 10;

// Runs the ticks pending in `pending`, calling `tick` for each; returns how
// many ran. With B ticks pending and none added meanwhile, B <= 11 runs all
// of them and B >= 12 runs one and drops the rest.
int RunPendingTicks(std::atomic<int>& pending, const std::function<void()>& tick);

// Frame pacing: the world changes only in ticks and nothing moves between
// them, so a paced loop draws a frame only when a tick has run since the
// last one (and at once after a pause), and otherwise sleeps until the
// next tick is due. Unpaced, it draws whenever it can, as it always did.
class FramePacer {
public:
    explicit FramePacer(bool paced) : paced_(paced) {}
    bool Paced() const { return paced_; }
    // After RunPendingTicks.
    void TicksRan(int ticks)
    {
        if (ticks > 0)
            fresh_ = true;
    }
    // Something else changed the picture (a menu was shown, the window
    // changed its size): the next pass draws.
    void Redraw() { fresh_ = true; }
    bool ShouldDraw() const { return !paced_ || fresh_; }
    void Drew() { fresh_ = false; }
    // The loop's question after its ticks: true when this pass draws (and
    // counts as drawn); otherwise sleeps until a tick is pending.
    bool ReadyToDraw(const std::atomic<int>& pending);

private:
    bool paced_;
    bool fresh_ = true;  // the first pass draws at once
};

// Sleeps until a tick is pending or the window is closed. The tick timer
// calls TickAdded after adding one, which wakes the sleeper.
void WaitForTick(const std::atomic<int>& pending);
void TickAdded();
