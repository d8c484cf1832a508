#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "platform/init.h"
#include "platform/loop.h"

namespace {

struct CatchUpCase {
    int pending;
    int expectedRun;
};

class CatchUp : public ::testing::TestWithParam<CatchUpCase> {};

TEST_P(CatchUp, RunsAllUpToElevenAndOneBeyond)
{
    std::atomic<int> pending{GetParam().pending};
    int calls = 0;
    int ran = RunPendingTicks(pending, [&] { ++calls; });
    EXPECT_EQ(calls, GetParam().expectedRun);
    EXPECT_EQ(ran, GetParam().expectedRun);
    EXPECT_EQ(pending.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backlogs, CatchUp,
                         ::testing::Values(CatchUpCase{0, 0}, CatchUpCase{1, 1}, CatchUpCase{10, 10},
                                           CatchUpCase{11, 11}, CatchUpCase{12, 1},
                                           CatchUpCase{500, 1}));

TEST(CatchUp, TicksArrivingMeanwhileAreRunToo)
{
    // A timer event during a tick adds work that the same pass runs.
    std::atomic<int> pending{2};
    int calls = 0;
    RunPendingTicks(pending, [&] {
        if (++calls == 1)
            ++pending;
    });
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(pending.load(), 0);
}

TEST(CatchUp, BacklogGrowingPastTheLimitIsDropped)
{
    // Ten pending, but each tick takes long enough for two more to arrive.
    std::atomic<int> pending{10};
    int calls = 0;
    RunPendingTicks(pending, [&] {
        ++calls;
        pending += 2;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pending.load(), 0);
}

// The one-second timer hands the frame count over to fps while the main
// loop keeps counting frames: every frame must land in one second or the
// next, however the two interleave.
TEST(FrameCounter, NoFrameIsLostToTheSecondTimer)
{
    const int kFrames = 4000000;
    frame_count = 0;
    std::atomic<bool> done{false};
    std::thread drawing([&] {
        for (int i = 0; i < kFrames; ++i)
            ++frame_count;
        done = true;
    });
    long long counted = 0;
    while (!done) {
        frame_counter();
        counted += fps;
    }
    drawing.join();
    frame_counter();
    counted += fps;
    EXPECT_EQ(counted, kFrames);
}

// Paced, a frame is drawn once after each pass that ran ticks, at once at
// the start and after a pause; unpaced, on every pass.
TEST(FramePacer, DrawsOncePerTickRunWhenPaced)
{
    struct Pass {
        int ticks;      // what the pass ran
        bool redraw;    // a menu or a window change before it
    };
    const std::vector<Pass> passes = {{0, false}, {0, false}, {1, false}, {0, false}, {3, false},
                                      {0, false}, {0, true},  {0, false}, {2, false}, {0, false}};
    for (bool paced : {true, false}) {
        FramePacer pacer(paced);
        std::vector<int> drawn;
        for (size_t i = 0; i < passes.size(); ++i) {
            if (passes[i].redraw)
                pacer.Redraw();
            pacer.TicksRan(passes[i].ticks);
            if (pacer.ShouldDraw()) {
                pacer.Drew();
                drawn.push_back(static_cast<int>(i));
            }
        }
        if (paced)
            EXPECT_EQ(drawn, (std::vector<int>{0, 2, 4, 6, 8}));
        else
            EXPECT_EQ(drawn.size(), passes.size());
    }
}

}  // namespace

namespace {

// The timer's calls come late by a varying amount, never early: the grid
// the frames are placed by is the even one under them.
TEST(TickPhase, DueTimesAreTheEvenGridUnderLateCalls)
{
    TickPhase phase;
    const double start = 100.0, tick = kTickMs / 1000.0;
    const double lateness[] = {0.0007, 0.0001, 0.0030, 0.0002, 0.0011};
    for (int n = 1; n <= 200; ++n) {
        phase.Came(n, start + n * tick + lateness[n % 5]);
        if (n >= 2) {
            EXPECT_NEAR(phase.Due(n), start + n * tick + 0.0001, 1e-9) << n;
        }
    }
    EXPECT_EQ(phase.Last(), 200);
}

TEST(TickPhase, FollowsAGridThatMovedWithinASecond)
{
    TickPhase phase;
    const double tick = kTickMs / 1000.0;
    for (int n = 1; n <= 100; ++n)
        phase.Came(n, n * tick);
    // The timer's thread was held up for good: the grid is 5 ms later.
    for (int n = 101; n <= 101 + TickPhase::kWindow; ++n)
        phase.Came(n, n * tick + 0.005);
    EXPECT_NEAR(phase.Due(200), 200 * tick + 0.005, 1e-9);
}

}  // namespace
