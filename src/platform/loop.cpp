#include "platform/loop.h"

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
