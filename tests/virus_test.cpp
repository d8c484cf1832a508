#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "plain_loops.h"
#include "fixtures.h"
#include "sim/level.h"

namespace {

// The next random numbers after `skip` draws from `seed`.
std::vector<int> DrawsAfter(unsigned seed, int skip, int count)
{
    Random random(seed);
    for (int i = 0; i < skip; ++i)
        random.Next();
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(random.Next());
    return values;
}

bool Infected(const Level& level, int x, int y)
{
    return level.tiles[level.toData(x, y)].infected;
}

TEST(ToData, BoundsAndIndex)
{
    Level level;
    FillLevel(level, {"....", "....", "...."});
    EXPECT_EQ(level.toData(-1, 0), -1);
    EXPECT_EQ(level.toData(0, -1), -1);
    EXPECT_EQ(level.toData(4, 0), -1);
    EXPECT_EQ(level.toData(0, 3), -1);
    EXPECT_EQ(level.toData(0, 0), 0);
    EXPECT_EQ(level.toData(1, 2), 9);
    EXPECT_EQ(level.toData(3, 2), 11);

    Level empty;
    EXPECT_EQ(empty.toData(0, 0), -1);
}

TEST(InfectNeighbors, DrawsFourTimesAndSparesOneInFour)
{
    // Neighbours in draw order: (x-1,y), (x,y-1), (x,y+1), (x+1,y).
    const int nx[] = {1, 2, 2, 3};
    const int ny[] = {2, 1, 3, 2};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Level level;
        FillLevel(level, {".....", ".....", "..v..", ".....", "....."});
        std::vector<int> draws = DrawsAfter(seed, 0, 5);
        level.random.Seed(seed);
        level.InfectNeighbors(2, 2);
        EXPECT_EQ(level.random.Next(), draws[4]) << "seed " << seed;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(Infected(level, nx[k], ny[k]), draws[k] % 4 != 1) << "seed " << seed << " n " << k;
        // Diagonals are never touched.
        EXPECT_FALSE(Infected(level, 1, 1));
        EXPECT_FALSE(Infected(level, 3, 3));
    }
}

TEST(InfectNeighbors, BlockedNeighboursStillCostADraw)
{
    // Left: outside the map; up: wall; down: breakable wall; right: already
    // infected. Nothing changes, yet four numbers are drawn.
    Level level;
    FillLevel(level, {"#.", "vv", "%."});
    level.tiles[level.toData(1, 1)].spreadTimer = 7;
    std::vector<int> draws = DrawsAfter(99, 4, 1);
    level.random.Seed(99);
    level.InfectNeighbors(0, 1);
    EXPECT_EQ(level.random.Next(), draws[0]);
    EXPECT_EQ(level.tiles[level.toData(0, 0)].type, TILE_WALL);
    EXPECT_FALSE(Infected(level, 0, 0));
    EXPECT_FALSE(Infected(level, 0, 2));
    // Infecting never touches a timer.
    EXPECT_EQ(level.tiles[level.toData(1, 1)].spreadTimer, 7);
}

// Steps until the tile at (x, y) makes its next spreading attempt, seen as
// its timer jumping to 100.
int StepsUntilSpread(Level& level, int x, int y, int limit = 400)
{
    for (int step = 1; step <= limit; ++step) {
        level.SpreadVirus();
        if (level.tiles[level.toData(x, y)].spreadTimer == 100)
            return step;
    }
    return -1;
}

TEST(SpreadVirus, FirstAttemptOnStep32ThenEvery102)
{
    // Walls all round: the attempts happen but can infect nothing, so the
    // source's own rhythm is all that is measured.
    Level level;
    FillLevel(level, {"###", "#v#", "###"});
    level.random.Seed(5);
    EXPECT_EQ(StepsUntilSpread(level, 1, 1), 32);
    EXPECT_EQ(StepsUntilSpread(level, 1, 1), 102);
    EXPECT_EQ(StepsUntilSpread(level, 1, 1), 102);
}

TEST(SpreadVirus, UninfectedTimersStayAndDrawsOnlyOnAttempts)
{
    Level level;
    FillLevel(level, {"###", "#v#", "#.#", "###"});
    level.tiles[level.toData(1, 2)].type = TILE_WALL;  // nothing can catch it
    const unsigned seed = 11;
    std::vector<int> first = DrawsAfter(seed, 0, 1);
    std::vector<int> afterAttempt = DrawsAfter(seed, 4, 1);
    level.random.Seed(seed);
    for (int i = 0; i < 31; ++i)
        level.SpreadVirus();
    EXPECT_EQ(level.random.Next(), first[0]) << "no draw before the first attempt";
    level.random.Seed(seed);
    for (int i = 0; i < 32; ++i)
        level.SpreadVirus();
    EXPECT_EQ(level.random.Next(), afterAttempt[0]) << "four draws on the attempt";
    for (const Tile& t : level.tiles) {
        if (!t.infected) {
            EXPECT_EQ(t.spreadTimer, 30);
        }
    }
}

TEST(SpreadVirus, NewTilesLaterInScanStartCountingInTheSameStep)
{
    // Column-major scan: (1,2) comes after the source (1,1); (0,1) before.
    // Find a seed that infects both on the first attempt.
    for (unsigned seed = 1; seed < 1000; ++seed) {
        std::vector<int> d = DrawsAfter(seed, 0, 4);
        // Draw order: left (0,1), up (1,0), down (1,2), right (2,1).
        if (d[0] % 4 == 1 || d[2] % 4 == 1)
            continue;
        Level level;
        FillLevel(level, {"#.#", ".v.", "#.#", "###"});
        level.random.Seed(seed);
        for (int i = 0; i < 32; ++i)
            level.SpreadVirus();
        ASSERT_TRUE(Infected(level, 0, 1));
        ASSERT_TRUE(Infected(level, 1, 2));
        // The later tile was already counted once in the infecting step.
        EXPECT_EQ(level.tiles[level.toData(1, 2)].spreadTimer, 29);
        EXPECT_EQ(level.tiles[level.toData(0, 1)].spreadTimer, 30);
        EXPECT_EQ(StepsUntilSpread(level, 1, 2), 31);
        return;
    }
    FAIL() << "no seed infects both neighbours";
}

TEST(SpreadVirus, EarlierTileSpreads32StepsLater)
{
    for (unsigned seed = 1; seed < 1000; ++seed) {
        std::vector<int> d = DrawsAfter(seed, 0, 4);
        if (d[0] % 4 == 1)
            continue;
        Level level;
        FillLevel(level, {"#.#", ".v.", "#.#"});
        level.random.Seed(seed);
        for (int i = 0; i < 32; ++i)
            level.SpreadVirus();
        ASSERT_TRUE(Infected(level, 0, 1));
        EXPECT_EQ(StepsUntilSpread(level, 0, 1), 32);
        return;
    }
    FAIL() << "no seed infects the left neighbour";
}

struct ProbeCase {
    const char* what;
    float x, y;
    bool expected;
};

class OnVirusProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(OnVirusProbe, Probe)
{
    // A clean centre tile ringed by infection, inside a clean border.
    Level level;
    FillLevel(level, {".....", ".vvv.", ".v.v.", ".vvv.", "....."});
    const ProbeCase& c = GetParam();
    EXPECT_EQ(level.OnVirus(c.x, c.y, 0.4f), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OnVirusProbe,
    ::testing::Values(ProbeCase{"centre of a clean tile", 2.5f, 2.5f, false},
                      ProbeCase{"0.11 toward an infected neighbour", 2.61f, 2.5f, true},
                      ProbeCase{"0.09 toward an infected neighbour", 2.59f, 2.5f, false},
                      ProbeCase{"near the left edge on clean floor", 0.39f, 4.5f, true},
                      ProbeCase{"just inside the left edge", 0.4f, 4.5f, false},
                      ProbeCase{"near the bottom edge", 4.5f, 4.62f, true},
                      ProbeCase{"just inside the bottom edge", 4.5f, 4.6f, false},
                      ProbeCase{"on an infected tile", 1.5f, 1.5f, true}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return "case" + std::to_string(info.index); });

TEST(OnVirus, OnlyInfectionCountsNotWalls)
{
    Level level;
    FillLevel(level, {".....", ".###.", ".#.#.", ".###.", "....."});
    EXPECT_FALSE(level.OnVirus(2.5f, 2.5f, 0.4f));
    EXPECT_FALSE(level.OnVirus(2.9f, 2.5f, 0.4f));
}

// Maps with walls, breakable walls, infection and timers that are about to
// run out, on tiles infected or not (an uninfected tile with a spent timer
// spreads in the very step it is infected): counting down in memory order
// and spreading in scan order gives the same tiles and the same random
// draws as the column scan, step after step, on maps wider than tall and
// taller than wide.
TEST(SpreadVirus, MemoryOrderCountdownsMatchTheColumnScan)
{
    int differences = 0, spreads = 0;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        srand(seed);
        int width = 3 + rand() % 14, height = 3 + rand() % 14;
        std::vector<std::string> rows(height, std::string(width, '.'));
        for (std::string& row : rows)
            for (char& c : row)
                c = "..........v#%"[rand() % 13];
        Level byList, byScan;
        FillLevel(byList, rows);
        for (Tile& t : byList.tiles)
            t.spreadTimer = rand() % 6 - 3;
        FillLevel(byScan, rows);
        byScan.tiles = byList.tiles;
        PlainLoops plainLoops;
        byScan.oracle = &plainLoops;
        for (int step = 0; step < 120; ++step) {
            byList.random.Seed(seed * 1000 + step);
            byList.SpreadVirus();
            int nextFromList = byList.random.Next();
            byScan.random.Seed(seed * 1000 + step);
            byScan.SpreadVirus();
            int nextFromScan = byScan.random.Next();
            bool same = nextFromList == nextFromScan;
            for (size_t i = 0; i < byScan.tiles.size(); ++i)
                same = same && byList.tiles[i].infected == byScan.tiles[i].infected &&
                       byList.tiles[i].spreadTimer == byScan.tiles[i].spreadTimer;
            differences += !same;
            spreads += nextFromScan != DrawsAfter(seed * 1000 + step, 0, 1)[0];
        }
    }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(spreads, 100) << "steps in which some tile spread";
}

}  // namespace
