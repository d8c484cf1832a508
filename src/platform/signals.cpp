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

// Whether SIGHUP was ignored when the program started, as nohup leaves it;
// known from the first InstallQuitSignals on, which runs before anything
// else could have changed it.
bool hangUpIgnored = false;
bool hangUpKnown = false;

sigset_t QuitSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, number);
    return set;
}
}  // namespace

void InstallQuitSignals()
{
    static_assert(decltype(closeRequested)::is_always_lock_free, "the signal handler needs a lock-free flag");
    if (!hangUpKnown) {
        struct sigaction inherited = {};
        sigaction(SIGHUP, nullptr, &inherited);
        hangUpIgnored = inherited.sa_handler == SIG_IGN;
        hangUpKnown = true;
    }
    struct sigaction action = {};
    action.sa_handler = RequestClose;
    sigemptyset(&action.sa_mask);
    // Calls the game was in (a sleep, a read) go on; the loops look at the
    // flag often enough.
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        if (number != SIGHUP || !hangUpIgnored)
            sigaction(number, &action, nullptr);
    }
    // A write to an X server that has gone away would end the game by
    // SIGPIPE, on whichever thread wrote, before Xlib could tell the game;
    // ignored, the write fails and the lost display is handled as such
    // (lostdisplay.cpp). The game writes to no pipe of its own.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

void HoldQuitSignals()
{
    // The threads Allegro starts meanwhile keep the mask; they block every
    // signal of their own accord anyway, so the signals go to main.
    sigset_t set = QuitSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void ReleaseQuitSignals()
{
    InstallQuitSignals();
    sigset_t set = QuitSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}
