#include "platform/loop.h"

#include <allegro.h>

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

void WaitForTick(const std::atomic<int>& pending)
{
    // A tick is due within 16 ms; a millisecond's sleep at a time keeps the
    // wake-up close to it.
    while (pending.load() <= 0 && !closeRequested)
        rest(1);
}
