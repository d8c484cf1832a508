#include <gtest/gtest.h>

#include "render/between.h"

namespace {

Object Thing(int kind, float x, float y)
{
    Object o;
    o.kind = kind;
    o.x = x;
    o.y = y;
    return o;
}

struct Walk {
    const char* name;
    float x0, y0, angle0;  // before the tick
    float x1, y1, angle1;  // after it
    float blend;
    float x, y, angle;  // drawn
};

class Posed : public ::testing::TestWithParam<Walk> {};

TEST_P(Posed, CameraPartOfTheWayThroughTheTick)
{
    const Walk& w = GetParam();
    Level level;
    level.playerX = w.x0;
    level.playerY = w.y0;
    level.playerAngle = w.angle0;
    TickBlend blend;
    blend.Keep(level);
    level.playerX = w.x1;
    level.playerY = w.y1;
    level.playerAngle = w.angle1;
    const Level& shown = blend.Posed(level, w.blend);
    EXPECT_FLOAT_EQ(shown.playerX, w.x) << w.name;
    EXPECT_FLOAT_EQ(shown.playerY, w.y) << w.name;
    EXPECT_NEAR(shown.playerAngle, w.angle, 1e-4) << w.name;
    // The world itself is where the tick left it.
    EXPECT_EQ(level.playerX, w.x1);
    EXPECT_EQ(level.playerAngle, w.angle1);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, Posed,
    ::testing::Values(Walk{"half a step", 2.0f, 3.0f, 10, 2.1f, 3.0f, 12, 0.5f, 2.05f, 3.0f, 11},
                      Walk{"at the tick before", 2.0f, 3.0f, 10, 2.1f, 3.2f, 12, 0.0f, 2.0f, 3.0f, 10},
                      Walk{"at the last tick", 2.0f, 3.0f, 10, 2.1f, 3.2f, 12, 1.0f, 2.1f, 3.2f, 12},
                      // The short way round through 0 degrees, back from
                      // the heading the tick left.
                      Walk{"turning through 0", 2.0f, 3.0f, 359, 2.0f, 3.0f, 1, 0.25f, 2.0f, 3.0f, -0.5f},
                      Walk{"turning back through 0", 2.0f, 3.0f, 1, 2.0f, 3.0f, -1, 0.5f, 2.0f, 3.0f, 0},
                      // A jump is no walk: drawn where it landed.
                      Walk{"a jump", 2.0f, 3.0f, 10, 9.0f, 3.0f, 90, 0.5f, 9.0f, 3.0f, 90}));

TEST(Posed, AtOneTheFrameIsTheTicksExactly)
{
    // Whatever the rounding, a frame at the tick shows the world as it is.
    Level level;
    level.playerX = 1.3f;
    level.playerY = 7.7f;
    level.objects.push_back(Thing(KIND_SHOT, 4.1f, 4.3f));
    TickBlend blend;
    blend.Keep(level);
    level.playerX = 1.3f + 0.1f;
    level.playerY = 7.7f - 0.0333f;
    level.objects.front().x += 0.37f;
    const Level& shown = blend.Posed(level, 1.0f);
    EXPECT_EQ(shown.playerX, level.playerX);
    EXPECT_EQ(shown.playerY, level.playerY);
    EXPECT_EQ(shown.objects.front().x, level.objects.front().x);
}

TEST(Posed, ObjectsFollowTheirNodesWhateverTheOrder)
{
    Level level;
    level.objects.push_back(Thing(KIND_MONSTER, 1, 1));
    level.objects.push_back(Thing(KIND_SHOT, 5, 5));
    TickBlend blend;
    blend.Keep(level);
    // The tick moves both, relinks them the other way round, ends nothing
    // and adds a burst.
    level.objects.front().x = 2;
    level.objects.back().y = 6;
    level.objects.splice(level.objects.begin(), level.objects, std::prev(level.objects.end()));
    level.objects.push_back(Thing(KIND_BURST, 3, 3));
    const Level& shown = blend.Posed(level, 0.5f);
    ASSERT_EQ(shown.objects.size(), 3u);
    auto it = shown.objects.begin();
    EXPECT_EQ(it->kind, KIND_SHOT);
    EXPECT_FLOAT_EQ(it->y, 5.5f);
    ++it;
    EXPECT_EQ(it->kind, KIND_MONSTER);
    EXPECT_FLOAT_EQ(it->x, 1.5f);
    ++it;
    // New: where it is.
    EXPECT_FLOAT_EQ(it->x, 3.0f);
    EXPECT_FLOAT_EQ(level.objects.back().x, 3.0f);
    EXPECT_FLOAT_EQ(level.objects.front().y, 6.0f);
}

TEST(Posed, NothingBlendsAcrossAMapLoad)
{
    Level level;
    level.playerX = 2.0f;
    TickBlend blend;
    blend.Keep(level);
    level.playerX = 2.5f;
    ++level.mapLoads;
    EXPECT_EQ(blend.Posed(level, 0.0f).playerX, 2.5f);
    // Before any tick was kept, the world as it is.
    TickBlend fresh;
    EXPECT_EQ(fresh.Posed(level, 0.0f).playerX, 2.5f);
}

}  // namespace
