#include "platform/loop.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
std::mutex tickMutex;
std::condition_variable tickCame;
// Longest sleep without news: what sets closeRequested (a signal, the
// close button) does not wake the loop itself.
const auto kLongestWait = std::chrono::milliseconds(20);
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

void TickAdded()
{
    std::lock_guard<std::mutex> lock(tickMutex);
    tickCame.notify_all();
}

void WaitForTick(const std::atomic<int>& pending)
{
    // Woken by the timer as the tick is added: no polling while idle.
    std::unique_lock<std::mutex> lock(tickMutex);
    while (pending.load() <= 0 && !closeRequested)
        tickCame.wait_for(lock, kLongestWait);
}

bool FramePacer::ReadyToDraw(const std::atomic<int>& pending)
{
    if (!ShouldDraw()) {
        WaitForTick(pending);
        return false;
    }
    Drew();
    return true;
}
