#include "platform/loop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
std::mutex tickMutex;
std::condition_variable tickCame;
// Longest sleep without news: what sets closeRequested (a signal, the
// close button) does not wake the loop itself.
const auto kLongestWait = std::chrono::milliseconds(20);
const double kTickSeconds = kTickMs / 1000.0;
// A frame due when the next tick is due by the grid waits this long for
// the timer to bring it, rather than showing the last tick twice.
const double kTickGrace = 0.004;
// Guarded by tickMutex.
TickPhase tickPhase;
long long ticksCame = 0;
}  // namespace

std::atomic<int> logic{0};
std::atomic<int> frame_count{0};
std::atomic<int> fps{0};
std::atomic<bool> closeRequested{false};

int RunPendingTicks(std::atomic<int>& pending, const std::function<void()>& tick)
{
    int ran = 0;
    while (pending.load() > 0) {
        tick();
        ++ran;
        if (--pending > kMaxBacklog) {
            pending = 0;
            break;
        }
    }
    return ran;
}

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void TickPhase::Came(long long number, double seconds)
{
    double offset = seconds - number * kTickSeconds;
    if (offsets_.size() < static_cast<size_t>(kWindow))
        offsets_.push_back(offset);
    else
        offsets_[next_] = offset;
    next_ = (next_ + 1) % kWindow;
    phase_ = *std::min_element(offsets_.begin(), offsets_.end());
    last_ = number;
}

double TickPhase::Due(long long number) const
{
    return phase_ + number * kTickSeconds;
}

void TickAdded()
{
    double now = SteadySeconds();
    std::lock_guard<std::mutex> lock(tickMutex);
    tickPhase.Came(++ticksCame, now);
    tickCame.notify_all();
}

TickMoment LastTick(const std::atomic<int>& pending)
{
    // The timer adds to the count before it takes the lock: a tick whose
    // time is read here is either run or seen pending.
    std::lock_guard<std::mutex> lock(tickMutex);
    TickMoment moment;
    moment.number = tickPhase.Last();
    moment.due = tickPhase.Due(moment.number);
    moment.pending = pending.load() > 0;
    return moment;
}

void WaitForTickUntil(const std::atomic<int>& pending, double seconds)
{
    std::unique_lock<std::mutex> lock(tickMutex);
    while (pending.load() <= 0 && !closeRequested) {
        double left = seconds - SteadySeconds();
        if (left <= 0)
            return;
        tickCame.wait_for(lock, std::min(std::chrono::duration<double>(left),
                                         std::chrono::duration<double>(kLongestWait)));
    }
}

void WaitForTick(const std::atomic<int>& pending)
{
    // Woken by the timer as the tick is added: no polling while idle.
    std::unique_lock<std::mutex> lock(tickMutex);
    while (pending.load() <= 0 && !closeRequested)
        tickCame.wait_for(lock, kLongestWait);
}

void FramePacer::DrawBetweenTicks(int rate)
{
    betweenTicks_ = true;
    fresh_ = true;
    period_ = rate > 0 ? 1.0 / rate : 0;
}

bool FramePacer::ReadyBetweenTicks(const std::atomic<int>& pending)
{
    double now = SteadySeconds();
    if (fresh_) {
        // After a pause or a change of the window: at once, and the frames
        // counted from here.
        nextFrame_ = now;
        fresh_ = false;
    }
    if (period_ > 0 && now < nextFrame_) {
        WaitForTickUntil(pending, nextFrame_);
        return false;
    }
    TickMoment tick = LastTick(pending);
    if (tick.pending)
        return false;
    double since = now - tick.due;
    if (since >= kTickSeconds && since < kTickSeconds + kTickGrace) {
        WaitForTickUntil(pending, tick.due + kTickSeconds + kTickGrace);
        return false;
    }
    blend_ = static_cast<float>(std::max(0.0, std::min(1.0, since / kTickSeconds)));
    frameTime_ = now;
    if (period_ > 0) {
        // Kept to the even grid, so that the frames a second are the rate;
        // a frame more than one late starts the grid again.
        nextFrame_ += period_;
        if (nextFrame_ < now)
            nextFrame_ = now + period_;
    }
    return true;
}

bool FramePacer::ReadyToDraw(const std::atomic<int>& pending)
{
    if (betweenTicks_)
        return ReadyBetweenTicks(pending);
    if (!ShouldDraw()) {
        WaitForTick(pending);
        return false;
    }
    Drew();
    return true;
}
