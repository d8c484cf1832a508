#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <list>
#include <set>

#include "sim/buckets.h"
#include "sim/level.h"

namespace {

float Coordinate(int extent)
{
    // Quarter tiles, exact cell edges among them, from well outside the map
    // on one side to well outside on the other.
    return (rand() % ((extent + 8) * 4)) * 0.25f - 4.0f;
}

// Every object within `reach` of the point on both axes must be offered.
void ExpectOffered(const ObjectBuckets& buckets, const std::list<Object>& objects, float x, float y, float reach)
{
    std::set<const Object*> offered;
    buckets.AnyNear(x, y, reach, [&](int slot) {
        offered.insert(buckets.object(slot));
        return false;
    });
    for (const Object& o : objects) {
        if (std::fabs(o.x - x) <= reach && std::fabs(o.y - y) <= reach) {
            EXPECT_TRUE(offered.count(&o)) << "object at " << o.x << "," << o.y << " near " << x << "," << y;
        }
    }
}

struct GridCase {
    const char* name;
    int width, height;
};

class Buckets : public ::testing::TestWithParam<GridCase> {};

TEST_P(Buckets, OfferEveryObjectWithinReachAsTheyMove)
{
    const GridCase& c = GetParam();
    srand(4);
    std::list<Object> objects;
    ObjectBuckets buckets;
    buckets.Reset(c.width, c.height);
    for (int i = 0; i < 200; ++i) {
        Object o;
        o.x = Coordinate(c.width);
        o.y = Coordinate(c.height);
        objects.push_back(o);
        buckets.Add(&objects.back(), i);
    }
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 300; ++i)
            ExpectOffered(buckets, objects, Coordinate(c.width), Coordinate(c.height), i % 2 ? 0.5f : 0.4f);
        // Everything moves, some far, then is filed again.
        int slot = 0;
        for (Object& o : objects) {
            o.x += (rand() % 9 - 4) * (round + 1) * 0.25f;
            o.y += (rand() % 9 - 4) * 0.25f;
            buckets.Update(slot);
            EXPECT_EQ(buckets.order(slot), slot);
            ++slot;
        }
    }
    // Refilled after a reset: only what was added since is offered.
    buckets.Reset(c.width, c.height);
    Object lone;
    lone.x = 1.5f;
    lone.y = 1.5f;
    buckets.Add(&lone, 7);
    int offered = 0;
    buckets.AnyNear(1.5f, 1.5f, 100.0f, [&](int slot) {
        EXPECT_EQ(buckets.object(slot), &lone);
        EXPECT_EQ(buckets.order(slot), 7);
        ++offered;
        return false;
    });
    EXPECT_EQ(offered, 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Buckets,
                         ::testing::Values(GridCase{"Square", 12, 12}, GridCase{"Wide", 20, 3},
                                           GridCase{"Tall", 2, 17}, GridCase{"NoMap", 0, 0}),
                         [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST(Buckets, StrangePositionsAreKeptAndTheFirstYesEndsTheSearch)
{
    ObjectBuckets buckets;
    buckets.Reset(12, 12);
    Object odd[4];
    odd[0].x = std::numeric_limits<float>::quiet_NaN();
    odd[1].x = std::numeric_limits<float>::infinity();
    odd[1].y = -std::numeric_limits<float>::infinity();
    odd[2].x = odd[3].x = 6.5f;
    odd[2].y = odd[3].y = 6.5f;
    for (int i = 0; i < 4; ++i)
        buckets.Add(&odd[i], i);
    // Two objects near the point: the search ends at the first yes.
    int visits = 0;
    EXPECT_TRUE(buckets.AnyNear(6.5f, 6.5f, 0.4f, [&](int) { return ++visits > 0; }));
    EXPECT_EQ(visits, 1);
    visits = 0;
    EXPECT_FALSE(buckets.AnyNear(6.5f, 6.5f, 0.4f, [&](int) { return ++visits < 0; }));
    EXPECT_EQ(visits, 2);
    // The edge cells hold the others; a search there finds them.
    const float at[2][2] = {{0.0f, 0.0f}, {11.9f, 0.0f}};
    for (int i = 0; i < 2; ++i) {
        bool found = buckets.AnyNear(at[i][0], at[i][1], 0.4f, [&](int slot) { return buckets.object(slot) == &odd[i]; });
        EXPECT_TRUE(found) << i;
    }
}

}  // namespace
