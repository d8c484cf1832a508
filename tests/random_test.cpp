// The world's generator gives the C library's rand() sequence for every
// seed, so recorded runs and the figures measured before it came keep
// their numbers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "sim/random.h"

namespace {

// Seeds across the whole unsigned range (the top half is negative as a
// signed word, which the seeding works on), 0 (taken as 1) among them,
// each followed well past the table's length and the warm-up.
TEST(Random, GivesTheCLibrarySequenceForEverySeed)
{
    const unsigned edges[] = {0, 1, 2, 127773, 0x7fffffffu, 0x80000000u, 0x80000001u, 0xdeadbeefu, UINT_MAX};
    for (unsigned seed : edges) {
        srand(seed);
        Random random(seed);
        for (int draw = 0; draw < 100000; ++draw)
            ASSERT_EQ(random.Next(), rand()) << "seed " << seed << ", draw " << draw;
    }
    int compared = 0;
    for (unsigned i = 0; i < 20000; ++i) {
        unsigned seed = i * 2654435761u;  // spread over the range
        srand(seed);
        Random random;
        random.Seed(seed);
        for (int draw = 0; draw < 64; ++draw, ++compared)
            ASSERT_EQ(random.Next(), rand()) << "seed " << seed << ", draw " << draw;
    }
    EXPECT_EQ(compared, 20000 * 64);
}

// Two generators are equal exactly when they will give the same numbers.
TEST(Random, EqualityFollowsTheState)
{
    Random a(7), b(7), c(8);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != c);
    a.Next();
    EXPECT_TRUE(a != b);
    b.Next();
    EXPECT_TRUE(a == b);
    Random d(0), e(1);
    EXPECT_TRUE(d == e) << "0 is taken as 1";
}

}  // namespace
