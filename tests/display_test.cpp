// The window a display choice makes, and where the 4:3 picture sits in it.
#include <gtest/gtest.h>

#include "platform/display.h"

namespace {

TEST(Display, WindowForEachChoice)
{
    struct Case {
        bool fullscreen;
        int scale;
        int desktopW, desktopH;
        int w, h;
    } cases[] = {
        {false, 1, 1920, 1080, 800, 600},    // today's window
        {false, 2, 3840, 2160, 1600, 1200},
        {false, 3, 3840, 2160, 2400, 1800},
        {false, 2, 1920, 1080, 800, 600},    // 1600x1200 does not fit: the largest whole scale that does
        {false, 4, 2560, 1600, 1600, 1200},  // 3200x2400 and 2400x1800 do not; 2 does
        {false, 1, 640, 480, 800, 600},      // never below 800x600
        {false, 0, 1920, 1080, 800, 600},    // nonsense counts as 1
        {false, 3, 0, 0, 2400, 1800},        // no desktop size known: as asked
        {true, 2, 1920, 1080, 1920, 1080},   // fullscreen: the desktop's size
        {true, 1, 3840, 2160, 3840, 2160},
        {true, 2, 0, 0, 1600, 1200},         // no desktop size known: a window
    };
    for (const Case& c : cases) {
        DisplayChoice choice;
        choice.fullscreen = c.fullscreen;
        choice.scale = c.scale;
        int w = 0, h = 0;
        WindowSize(choice, c.desktopW, c.desktopH, w, h);
        EXPECT_EQ(w, c.w) << c.fullscreen << " " << c.scale << " on " << c.desktopW << "x" << c.desktopH;
        EXPECT_EQ(h, c.h) << c.fullscreen << " " << c.scale << " on " << c.desktopW << "x" << c.desktopH;
    }
}

TEST(Display, PictureIsTheLargestCentredFourByThree)
{
    struct Case {
        int w, h;
        int x, y, pw, ph;
    } cases[] = {
        {800, 600, 0, 0, 800, 600},
        {1600, 1200, 0, 0, 1600, 1200},
        {1920, 1080, 240, 0, 1440, 1080},   // bars left and right
        {3840, 2160, 480, 0, 2880, 2160},
        {2560, 1600, 213, 0, 2133, 1600},   // 16:10
        {1280, 1024, 0, 32, 1280, 960},     // 5:4: bars above and below
        {1080, 1920, 0, 555, 1080, 810},    // a screen on its side
    };
    for (const Case& c : cases) {
        PictureArea area = PictureIn(c.w, c.h);
        EXPECT_EQ(area.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(area.y, c.y) << c.w << "x" << c.h;
        EXPECT_EQ(area.w, c.pw) << c.w << "x" << c.h;
        EXPECT_EQ(area.h, c.ph) << c.w << "x" << c.h;
    }
}

}  // namespace

// Widescreen, a window wider than 4:3 shows the world across all of it, as
// high as the picture and wider by the window's shape; any other window,
// or widescreen off, keeps the world in the picture.
TEST(Display, WorldArea)
{
    struct Case {
        int w, h;
        bool widescreen;
        int x, y, aw, ah;
        double widen;
    } cases[] = {
        {800, 600, true, 0, 0, 800, 600, 1.0},
        {1920, 1080, false, 240, 0, 1440, 1080, 1.0},
        {1920, 1080, true, 0, 0, 1920, 1080, 4.0 / 3.0},  // 16:9
        {1280, 800, true, 0, 0, 1280, 800, 1.2},           // 16:10
        {2560, 1080, true, 0, 0, 2560, 1080, 16.0 / 9.0},  // 21:9
        {1280, 1024, true, 0, 32, 1280, 960, 1.0},         // narrower: bars above and below
        {1080, 1920, true, 0, 555, 1080, 810, 1.0},
    };
    for (const Case& c : cases) {
        WorldArea world = WorldIn(c.w, c.h, c.widescreen);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.widescreen ? " widescreen" : ""));
        EXPECT_EQ(world.area.x, c.x);
        EXPECT_EQ(world.area.y, c.y);
        EXPECT_EQ(world.area.w, c.aw);
        EXPECT_EQ(world.area.h, c.ah);
        EXPECT_DOUBLE_EQ(world.widen, c.widen);
    }
}
