// The depth measure and the object order, which need no window.
#include <gtest/gtest.h>

#include "level.h"

namespace {

struct DepthCase {
    float playerX, playerY, angle;
    float x, y;
    float depth;
};

class Depth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(Depth, IsTheDistanceAlongTheViewingDirection)
{
    const DepthCase& c = GetParam();
    Level level;
    level.playerX = c.playerX;
    level.playerY = c.playerY;
    level.playerAngle = c.angle;
    EXPECT_NEAR(level.zDist(c.x, c.y), c.depth, 1e-5);
}

// At heading 0 the view runs toward +y, at 90 toward -x, at 180 toward -y.
INSTANTIATE_TEST_SUITE_P(Views, Depth,
                         ::testing::Values(DepthCase{0, 0, 0, -2, 3, 3}, DepthCase{0, 0, 180, -2, 3, -3},
                                           DepthCase{0, 0, 90, -2, 3, 2},
                                           DepthCase{2.5f, 4.5f, 270, 7.5f, 0, 5},
                                           DepthCase{2.5f, 4.5f, 45, 1.5f, 5.5f, 1.4142135f},
                                           DepthCase{2.5f, 4.5f, -90, 2.5f, 4.5f, 0}));

TEST(ObjectOrder, FartherAlongTheViewOfThisGlobalComesFirst)
{
    Level ahead, back;
    back.playerAngle = 180;
    Object near, far;
    near.x = far.x = ahead.playerX;
    near.y = ahead.playerY + 1;
    far.y = ahead.playerY + 3;

    thisGlobal = &ahead;
    EXPECT_TRUE(far < near);
    EXPECT_FALSE(near < far);
    EXPECT_FALSE(near < near);
    // The same two objects, seen by a player facing the other way.
    thisGlobal = &back;
    EXPECT_TRUE(near < far);
    EXPECT_FALSE(far < near);
    thisGlobal = nullptr;
}

}  // namespace
