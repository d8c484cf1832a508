// Test programs that draw: the game's own start-up opens its 800x600 GL
// window (under Xvfb in CI) before any test runs.
#include <allegro.h>
#include <cstdio>
#include <gtest/gtest.h>

#include "base/error.h"
#include "platform/setup.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    try {
        Setup([] { return DisplayChoice(); });
    } catch (const GameError& error) {
        fprintf(stderr, "start-up failed: %s\n", error.text.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
