// The depth measure and the object order, which need no window.
#include <gtest/gtest.h>

#include <vector>

#include "sim/level.h"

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

// A frame sorts the objects far to near along the player's view; objects at
// the same depth keep their order.
TEST(ObjectOrder, FartherAlongTheViewComesFirst)
{
    auto order = [](float angle) {
        Level level;
        level.playerAngle = angle;
        for (int i = 0; i < 4; ++i) {
            Object o;
            o.hits = i;  // a name for each
            o.x = level.playerX + (i == 3 ? 1.0f : 0.0f);
            o.y = level.playerY + (i == 0 ? 1.0f : 3.0f);
            level.objects.push_back(o);
        }
        level.Settle();
        std::vector<int> names;
        for (const Object& o : level.objects)
            names.push_back(o.hits);
        return names;
    };
    // Objects 1, 2 and 3 stand 3 ahead, object 0 one ahead.
    EXPECT_EQ(order(0), (std::vector<int>{1, 2, 3, 0}));
    // Facing the other way the nearest is the farthest.
    EXPECT_EQ(order(180), (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
