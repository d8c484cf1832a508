#include "platform/signals.h"

#include <csignal>

#include "platform/loop.h"

namespace {
// Only a lock-free atomic store is safe in a signal handler; everything
// else happens on the main thread when it next looks at the flag.
void RequestClose(int)
{
    closeRequested = true;
}
}  // namespace

void InstallQuitSignals()
{
    static_assert(decltype(closeRequested)::is_always_lock_free, "the signal handler needs a lock-free flag");
    struct sigaction action = {};
    action.sa_handler = RequestClose;
    sigemptyset(&action.sa_mask);
    // Calls the game was in (a sleep, a read) go on; the loops look at the
    // flag often enough.
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
}
