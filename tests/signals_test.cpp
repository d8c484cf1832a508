// The quit signals: each one asks the game to close instead of ending the
// program, a SIGHUP ignored from the start stays ignored, and one that
// comes while Allegro starts waits for the game's handler. Each case runs
// in a child process of its own, since the signals' dispositions are the
// process's and the first call remembers what was inherited.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/loop.h"
#include "platform/signals.h"

namespace {

// Runs `body` in a child; returns its exit status, or 128 + the signal
// that ended it.
template <typename Body>
int InChild(Body body)
{
    pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// 0 when the signal asked to close and the child lived on, 1 when it
// did not ask, 2 when it did though it should not have.
const int kAsked = 0, kNotAsked = 1, kAskedWrongly = 2;

TEST(QuitSignals, AskTheGameToClose)
{
    const struct {
        int number;
        bool ignoredAtStart;
        int expected;
    } cases[] = {
        {SIGTERM, false, kAsked},
        {SIGINT, false, kAsked},
        {SIGHUP, false, kAsked},
        // Started by nohup: the game plays on.
        {SIGHUP, true, kNotAsked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.number));
        SCOPED_TRACE(c.ignoredAtStart ? "ignored at the start" : "");
        int status = InChild([&] {
            if (c.ignoredAtStart)
                signal(c.number, SIG_IGN);
            closeRequested = false;
            InstallQuitSignals();
            // As again after Allegro's start: what was inherited stays known.
            InstallQuitSignals();
            raise(c.number);
            return closeRequested ? kAsked : kNotAsked;
        });
        EXPECT_EQ(status, c.expected);
    }
}

// A write to an X server that is gone must fail, for Xlib to report the
// lost display, rather than end the program by SIGPIPE.
TEST(QuitSignals, ABrokenPipeIsAFailedWriteNotAnEnd)
{
    int status = InChild([] {
        InstallQuitSignals();
        int ends[2];
        if (pipe(ends) != 0)
            return 3;
        close(ends[0]);
        char byte = 0;
        return write(ends[1], &byte, 1) == -1 && errno == EPIPE ? 0 : 4;
    });
    EXPECT_EQ(status, 0) << "128 + " << status - 128 << " is the signal that ended it";
}

TEST(QuitSignals, WaitWhileHeldAndReachTheGameAfter)
{
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        int status = InChild([number] {
            closeRequested = false;
            InstallQuitSignals();
            HoldQuitSignals();
            // What Allegro's start does: a handler of its own (here the
            // default, which would end the program).
            signal(number, SIG_DFL);
            raise(number);
            if (closeRequested)
                return kAskedWrongly;
            ReleaseQuitSignals();
            return closeRequested ? kAsked : kNotAsked;
        });
        EXPECT_EQ(status, kAsked);
    }
}

}  // namespace
