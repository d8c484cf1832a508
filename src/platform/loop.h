// The fixed-rate clock: tick and frame counters fed by timer callbacks,
// and the rule for catching up with ticks that piled up.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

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
// Drawing between ticks, the frames have a time of their own instead.
class FramePacer {
public:
    explicit FramePacer(bool paced) : paced_(paced) {}
    bool Paced() const { return paced_; }
    // Frames between ticks: frames at `rate` a second (0: as often as the
    // buffer flip returns, which vsync times to the screen), each with the
    // share of a tick the world has gone on since its last tick, by the
    // tick timer's clock. The ticks stay the timer's.
    void DrawBetweenTicks(int rate);
    // Back to one frame per tick.
    void OneFramePerTick()
    {
        betweenTicks_ = false;
        fresh_ = true;
    }
    bool BetweenTicks() const { return betweenTicks_; }
    // For the frame ReadyToDraw let through: 0 shows the world as the tick
    // before the last left it, 1 as the last one did.
    float Blend() const { return blend_; }
    // When that frame was let through, in seconds of the steady clock.
    double FrameTime() const { return frameTime_; }
    // After RunPendingTicks.
    void TicksRan(int ticks)
    {
        // Between ticks the frames keep their own time.
        if (ticks > 0 && !betweenTicks_)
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
    bool ReadyBetweenTicks(const std::atomic<int>& pending);
    bool paced_;
    bool fresh_ = true;  // the first pass draws at once
    bool betweenTicks_ = false;
    double period_ = 0;     // seconds a frame; 0 when the flip sets the pace
    double nextFrame_ = 0;  // when the next frame is due
    float blend_ = 1;
    double frameTime_ = 0;
};

// Seconds of the steady clock, as the pacer and the tick timer read it.
double SteadySeconds();

// When the ticks came: the timer runs late by whatever the system lets it,
// never early, so the earliest offset from an even 16 ms grid over the last
// second's ticks is when they were due. A frame placed by that grid moves
// the world by even steps, whatever the timer's jitter.
class TickPhase {
public:
    static constexpr int kWindow = 63;  // about a second of ticks
    // Tick number `number` (counted since the start) came at `seconds`.
    void Came(long long number, double seconds);
    // When tick `number` was due (on a grid from 0 before any came).
    double Due(long long number) const;
    long long Last() const { return last_; }

private:
    std::vector<double> offsets_;
    size_t next_ = 0;
    double phase_ = 0;
    long long last_ = 0;
};

// The ticks counted so far and when the last was due, and whether one is
// pending: read together, so that a frame never places the world by a
// tick it has not yet run.
struct TickMoment {
    long long number = 0;
    double due = 0;
    bool pending = false;
};
TickMoment LastTick(const std::atomic<int>& pending);

// Sleeps until a tick is pending, the window is closed or `seconds` of the
// steady clock have come.
void WaitForTickUntil(const std::atomic<int>& pending, double seconds);

// Sleeps until a tick is pending or the window is closed. The tick timer
// calls TickAdded after adding one, which wakes the sleeper.
void WaitForTick(const std::atomic<int>& pending);
void TickAdded();
