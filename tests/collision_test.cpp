/*
 * Pins down how a step is stopped or bent by walls, monsters and the player, and when a wall hides
 * the player from a monster. Tables of cases each build a small level from text rows, place the
 * player and objects, make one call and compare the result. The later tests compare two ways of
 * getting the same answer over many seeded positions: level.oracle switches the sight check to the
 * reference loops, and level.buckets.active switches the monster probe from the object list to the
 * grid. Both switches live in the level, so each comparison sets them just before its call.
 */
#include <gtest/gtest.h>

#include <allegro.h>
#include <cstdlib>
#include <utility>
#include <vector>

#include "plain_loops.h"
#include "fixtures.h"
#include "sim/level.h"

namespace {

// Tiles are one unit wide, so the open floor runs from 1.0 to 5.0 on both axes. A body with a
// reach of 0.4 therefore fits with its centre between 1.4 and 4.6.
const std::vector<std::string> kWalledRoom = {
    "######",
    "#....#",
    "#....#",
    "#....#",
    "#....#",
    "######",
};

// One step for either the player or a monster: where it starts, how far it tries to go, and where
// it must stand once Collide has settled it.
struct StepCase {
    const char* name;
    float oldX, oldY, dx, dy;
    float endX, endY;
};

class PlayerCollide : public ::testing::TestWithParam<StepCase> {};

TEST_P(PlayerCollide, SlidesAlongWalls)
{
    const StepCase& c = GetParam();
    Level level;
    FillLevel(level, kWalledRoom);
    // The full step is written first and Collide then corrects it in place, so the old coordinates
    // have to be passed separately as the place to fall back to.
    level.playerX = c.oldX + c.dx;
    level.playerY = c.oldY + c.dy;
    level.Collide(c.oldX, level.playerX, c.oldY, level.playerY, 0.4f);
    EXPECT_FLOAT_EQ(level.playerX, c.endX);
    EXPECT_FLOAT_EQ(level.playerY, c.endY);
}

// EastWallKeepsY tries x = 4.65, whose edge at 5.05 is inside the wall that begins at 5, so x
// returns to 4.55 while y keeps its 2.6. NorthWestCorner tries 1.35 on both axes, where the edge
// at 0.95 is inside the wall that ends at 1, so neither slide is open.
INSTANTIATE_TEST_SUITE_P(
    Steps, PlayerCollide,
    ::testing::Values(
        // Step 2 (keep y) is tried before step 3 (keep x).
        StepCase{"EastWallKeepsY", 4.55f, 2.5f, 0.1f, 0.1f, 4.55f, 2.6f},
        StepCase{"SouthWallKeepsX", 2.5f, 4.55f, 0.1f, 0.1f, 2.6f, 4.55f},
        StepCase{"CornerGoesBack", 4.55f, 4.55f, 0.1f, 0.1f, 4.55f, 4.55f},
        StepCase{"NorthWestCorner", 1.45f, 1.45f, -0.1f, -0.1f, 1.45f, 1.45f},
        // The player's own probes always share a coordinate with it.
        StepCase{"OpenFloorNeverSelfBlocked", 2.5f, 2.5f, 0.1f, 0.1f, 2.6f, 2.6f},
        StepCase{"StraightIntoWall", 4.55f, 2.5f, 0.1f, 0, 4.55f, 2.5f}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

class MonsterCollide : public ::testing::TestWithParam<StepCase> {};

TEST_P(MonsterCollide, OwnEntryBlocksTheSlides)
{
    // The monster writes its own fields first, as the simulation does, so
    // its entry stands at the full step while the slides are probed.
    const StepCase& c = GetParam();
    Level level;
    FillLevel(level, kWalledRoom);
    // The player stands more than 0.4 away from the tried positions, so only the walls and the
    // monster's own entry can decide these cases.
    level.playerX = 1.5f;
    level.playerY = 4.5f;
    Object monster;
    monster.x = c.oldX + c.dx;
    monster.y = c.oldY + c.dy;
    level.objects.push_back(monster);
    // This must be a reference to the entry in the list and not the local monster: the probes read
    // the list, and they have to find the entry at the full step.
    Object& m = level.objects.back();
    level.Collide(c.oldX, m.x, c.oldY, m.y, 0.4f);
    EXPECT_FLOAT_EQ(m.x, c.endX);
    EXPECT_FLOAT_EQ(m.y, c.endY);
}

// In EastWallStays the entry stands at (4.65, 2.6). The slide to (4.55, 2.6) shares its y but is
// 0.1 off in x, so the monster blocks itself; the slide to (4.65, 2.5) is in the wall. It ends
// back at (4.55, 2.5), where the player would have slid. FreeStepKept passes because a probe
// exactly on an entry ignores it.
INSTANTIATE_TEST_SUITE_P(
    Steps, MonsterCollide,
    ::testing::Values(StepCase{"FreeStepKept", 2.5f, 2.5f, 0.1f, 0.1f, 2.6f, 2.6f},
                      StepCase{"EastWallStays", 4.55f, 2.5f, 0.1f, 0.1f, 4.55f, 2.5f},
                      StepCase{"SouthWallStays", 2.5f, 4.55f, 0.1f, 0.1f, 2.5f, 4.55f},
                      StepCase{"StraightIntoWallStays", 4.55f, 2.5f, 0.1f, 0, 4.55f, 2.5f}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST(Collide, MonsterStopsShortOfThePlayer)
{
    Level level;
    FillLevel(level, kWalledRoom);
    level.playerX = 2.5f;
    level.playerY = 2.5f;
    level.objects.push_back(Object());
    Object& m = level.objects.back();
    m.x = 2.5f + 0.375f;  // stepped from 3.0 toward the player
    // The step ends 0.375 and 0.25 from the player, close enough on both axes to be blocked. The y
    // must differ from the player's, since a probe sharing a coordinate with the player is not
    // blocked by it.
    m.y = 2.75f;
    level.Collide(3.0f, m.x, 2.75f, m.y, 0.4f);
    EXPECT_FLOAT_EQ(m.x, 3.0f);
    EXPECT_FLOAT_EQ(m.y, 2.75f);
}

struct Body {
    int kind;
    float x, y;
};

// A set of objects, the player and one probed point, with the answer OnMonster must give for that
// point.
struct ProbeCase {
    const char* name;
    std::vector<Body> objects;
    float px, py;  // the player
    float x, y;    // the probe
    bool blocked;
};

class OnMonsterProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(OnMonsterProbe, Blocks)
{
    const ProbeCase& c = GetParam();
    Level level;
    FillLevel(level, kWalledRoom);
    for (const Body& b : c.objects) {
        Object o;
        o.kind = b.kind;
        o.x = b.x;
        o.y = b.y;
        level.objects.push_back(o);
    }
    level.playerX = c.px;
    level.playerY = c.py;
    EXPECT_EQ(level.OnMonster(c.x, c.y), c.blocked);
}

const float kFar = 4.5f;  // a player position well away from the probes

// A monster blocks when it is near on both axes, unless the probe is exactly on it; the player
// stops blocking as soon as one coordinate is equal. The other kinds are placed 0.1 off in y with
// the same x, where a monster would block, so only their kind can explain the false.
INSTANTIATE_TEST_SUITE_P(
    Cases, OnMonsterProbe,
    ::testing::Values(
        ProbeCase{"MonsterClose", {{KIND_MONSTER, 2, 2}}, kFar, kFar, 2.3f, 1.7f, true},
        ProbeCase{"MonsterFarOnOneAxis", {{KIND_MONSTER, 2, 2}}, kFar, kFar, 2.45f, 2.0f, false},
        ProbeCase{"MonsterOnTheProbeIgnored", {{KIND_MONSTER, 2, 2}}, kFar, kFar, 2, 2, false},
        ProbeCase{"MonsterSharingOneCoordinateBlocks", {{KIND_MONSTER, 2, 2}}, kFar, kFar, 2, 2.25f, true},
        ProbeCase{"TwoMonstersOnOneSpotIgnored",
                  {{KIND_MONSTER, 2, 2}, {KIND_MONSTER, 2, 2}}, kFar, kFar, 2, 2, false},
        ProbeCase{"SecondMonsterBlocks",
                  {{KIND_MONSTER, 2, 2}, {KIND_MONSTER, 2.25f, 2}}, kFar, kFar, 2, 2, true},
        ProbeCase{"OtherKindsNeverBlock",
                  {{KIND_BURST, 2, 2.1f}, {KIND_SHOT, 2, 2.1f}, {KIND_PORTAL, 2, 2.1f},
                   {KIND_PILL, 2, 2.1f}, {KIND_POWERUP, 2, 2.1f}},
                  kFar, kFar, 2, 2, false},
        ProbeCase{"PlayerClose", {}, 3.5f, 3.5f, 3.75f, 3.25f, true},
        ProbeCase{"PlayerFar", {}, 3.5f, 3.5f, 4.0f, 3.25f, false},
        ProbeCase{"PlayerSameYIgnored", {}, 3.5f, 3.5f, 3.51f, 3.5f, false},
        ProbeCase{"PlayerSameXIgnored", {}, 3.5f, 3.5f, 3.5f, 3.51f, false}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

struct HitCase {
    const char* name;
    float x, y, r;
    bool blocked;
};

class HittingProbe : public ::testing::TestWithParam<HitCase> {};

TEST_P(HittingProbe, Blocks)
{
    Level level;
    // The map has no border of walls, so the edge cases test the limits of the map itself. The
    // wall fills x 3 to 4, y 2 to 3, and the breakable one x 1 to 2, y 3 to 4.
    FillLevel(level, {
                         ".....",
                         ".....",
                         "...#.",
                         ".%...",
                         ".....",
                     });
    const HitCase& c = GetParam();
    EXPECT_EQ(level.Hitting(c.x, c.y, c.r), c.blocked);
}

// The square reaches r to each side of its centre. ShortOfWall ends at 2.55 + 0.4 = 2.95 and is
// clear, ReachesWall at 3.01 is not. Touching the west edge exactly, 0.4 - 0.4 = 0, still counts
// as inside.
INSTANTIATE_TEST_SUITE_P(
    Cases, HittingProbe,
    ::testing::Values(HitCase{"OutsideWestEdge", 0.39f, 1.5f, 0.4f, true},
                      HitCase{"TouchingWestEdge", 0.4f, 1.5f, 0.4f, false},
                      HitCase{"OutsideNorthEdge", 1.5f, 0.39f, 0.4f, true},
                      HitCase{"ClearCentre", 1.5f, 1.5f, 0.4f, false},
                      HitCase{"ShortOfWall", 2.55f, 2.5f, 0.4f, false},
                      HitCase{"ReachesWall", 2.61f, 2.5f, 0.4f, true},
                      HitCase{"ReachesBreakableWall", 1.5f, 2.65f, 0.4f, true},
                      HitCase{"InsideEastEdge", 4.55f, 0.5f, 0.4f, false},
                      HitCase{"PastEastEdge", 4.61f, 0.5f, 0.4f, true},
                      HitCase{"SmallerSquareFitsBesideWall", 2.75f, 2.5f, 0.2f, false}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

struct SightCase {
    const char* name;
    float px, py, mx, my;
    bool sees;
};

class LineOfSight : public ::testing::TestWithParam<SightCase> {};

TEST_P(LineOfSight, WallsAndBreakableWallsHide)
{
    Level level;
    FillLevel(level, {
                         "#######",
                         "#.....#",
                         "#.%..v#",
                         "#.....#",
                         "#######",
                     });
    const SightCase& c = GetParam();
    level.playerX = c.px;
    level.playerY = c.py;
    Object monster;
    monster.x = c.mx;
    monster.y = c.my;
    EXPECT_EQ(level.SeesPlayer(monster), c.sees);
}

// The line runs between tiles, and its end tiles count too: MonsterInWallTile is hidden by the
// wall it stands in. DiagonalThroughBreakable goes from tile (1, 1) to (3, 3) through the
// breakable wall at (2, 2).
INSTANTIATE_TEST_SUITE_P(
    Cases, LineOfSight,
    ::testing::Values(SightCase{"SameRowOpen", 1.5f, 1.5f, 5.5f, 1.5f, true},
                      SightCase{"BreakableWallBetween", 1.5f, 2.5f, 5.5f, 2.5f, false},
                      SightCase{"InfectionDoesNotHide", 3.5f, 2.5f, 5.5f, 2.5f, true},
                      SightCase{"DiagonalThroughBreakable", 1.5f, 1.5f, 3.5f, 3.5f, false},
                      SightCase{"DiagonalOpen", 3.5f, 3.5f, 5.5f, 1.5f, true},
                      SightCase{"SameTile", 4.2f, 3.2f, 4.8f, 3.9f, true},
                      SightCase{"MonsterInWallTile", 1.5f, 1.5f, 0.5f, 1.5f, false}),
    [](const ::testing::TestParamInfo<SightCase>& info) { return std::string(info.param.name); });

// A monster outside the map does not see the player, even across open
// floor.
TEST(LineOfSightOutside, HidesThePlayer)
{
    PlainLoops plainLoops;
    Level level;
    FillLevel(level, {"...", "...", "..."});
    level.playerX = 1.5f;
    level.playerY = 0.5f;
    // North, east and west of the map, each in line with the player across open floor, so that
    // only the position outside can hide the player.
    const float monsters[][2] = {{1.5f, -1.5f}, {4.5f, 0.5f}, {-1.5f, 0.5f}};
    for (bool reference : {false, true}) {
        level.oracle = reference ? &plainLoops : nullptr;
        for (const auto& m : monsters) {
            Object monster;
            monster.x = m[0];
            monster.y = m[1];
            EXPECT_FALSE(level.SeesPlayer(monster)) << m[0] << "," << m[1] << (reference ? " reference" : "");
        }
    }
}

// The sight walk visits Allegro's points, in Allegro's order: every line
// between points of a square around the origin, and long lines of every
// slope.
TEST(SightWalk, VisitsTheSamePointsAsDoLine)
{
    // Static because do_line takes a plain function pointer: the recording lambda may capture
    // nothing and can reach only static storage.
    static std::vector<std::pair<int, int>> fromAllegro;
    auto record = [](BITMAP*, int x, int y, int) { fromAllegro.push_back({x, y}); };
    auto compare = [&](int x1, int y1, int x2, int y2) {
        fromAllegro.clear();
        // The callback ignores the bitmap and the colour, so null and 0 are enough here.
        do_line(nullptr, x1, y1, x2, y2, 0, record);
        std::vector<std::pair<int, int>> ours;
        WalkLinePoints(x1, y1, x2, y2, ours);
        return ours == fromAllegro;
    };
    const int kSide = 9;
    // Mismatches are counted and checked once, since the loops compare 19 to the fourth power, or
    // 130321, lines.
    int mismatches = 0;
    for (int x1 = -kSide; x1 <= kSide; ++x1)
        for (int y1 = -kSide; y1 <= kSide; ++y1)
            for (int x2 = -kSide; x2 <= kSide; ++x2)
                for (int y2 = -kSide; y2 <= kSide; ++y2)
                    mismatches += !compare(x1, y1, x2, y2);
    EXPECT_EQ(mismatches, 0);
    srand(3);
    for (int i = 0; i < 2000; ++i) {
        int x1 = rand() % 600 - 300, y1 = rand() % 600 - 300, x2 = rand() % 600 - 300, y2 = rand() % 600 - 300;
        EXPECT_TRUE(compare(x1, y1, x2, y2)) << x1 << "," << y1 << " to " << x2 << "," << y2;
    }
}

// A maze of walls, breakable walls and floor with a gap in its border, and
// the player and monsters anywhere (outside the map too): the walk that ends
// at the first wall answers as the whole walk does.
TEST(SightWalk, EndingAtTheFirstWallChangesNoAnswer)
{
    PlainLoops plainLoops;
    Level level;
    std::vector<std::string> rows(24, std::string(32, '.'));
    srand(5);
    for (std::string& row : rows)
        for (char& c : row)
            c = rand() % 12 == 0 ? '#' : rand() % 16 == 0 ? '%' : '.';
    FillLevel(level, rows);
    int differences = 0, hidden = 0;
    for (int i = 0; i < 4000; ++i) {
        // Now and then from outside the map.
        level.playerX = (rand() % 3400) / 100.0f - 1;
        // From -1 to 24.99 on a map 24 high, so up to a tile beyond either edge; x does the same
        // for the width of 32.
        level.playerY = (rand() % 2600) / 100.0f - 1;
        Object monster;
        monster.x = (rand() % 3400) / 100.0f - 1;
        monster.y = (rand() % 2600) / 100.0f - 1;
        // With the oracle set the whole line is walked; without it the walk ends at the first
        // wall. Both calls see the same positions.
        level.oracle = &plainLoops;
        bool whole = level.SeesPlayer(monster);
        level.oracle = nullptr;
        bool ended = level.SeesPlayer(monster);
        differences += whole != ended;
        hidden += !whole;
    }
    EXPECT_EQ(differences, 0);
    // Both answers came up often.
    EXPECT_GT(hidden, 400);
    // At least a tenth of the answers must fall on each side, otherwise equal answers would prove
    // little.
    EXPECT_LT(hidden, 3600);
}

// The grid's answer for monsters packed close, some on the same spot, some
// outside the map, probed at their own places, at the player's coordinates
// and anywhere near.
TEST(OnMonster, GridAnswersAsTheList)
{
    Level level;
    FillLevel(level, std::vector<std::string>(8, std::string(8, '.')));
    level.playerX = 3.5f;
    level.playerY = 4.25f;
    srand(8);
    auto coordinate = [] { return (rand() % 1100) / 100.0f - 1.5f; };
    std::vector<std::pair<float, float>> probes;
    for (int i = 0; i < 60; ++i) {
        Object o;
        o.kind = i % 7 == 0 ? KIND_BURST : KIND_MONSTER;
        // Every fifth object copies the spot of the one before it. Both coordinates are read
        // before the push, so they come from the same object, and the test on i keeps back() off
        // an empty list.
        o.x = i % 5 == 0 && i > 0 ? level.objects.back().x : coordinate();
        o.y = i % 5 == 0 && i > 0 ? level.objects.back().y : coordinate();
        level.objects.push_back(o);
        probes.push_back({o.x, o.y});
        probes.push_back({o.x + 0.3999f, o.y - 0.2f});
    }
    // Every third of these probes takes the player's y, to exercise the rule for shared
    // coordinates.
    for (int i = 0; i < 400; ++i)
        probes.push_back({coordinate(), i % 3 ? coordinate() : level.playerY});
    level.buckets.Reset(level.width, level.height);
    // The grid is given the addresses of the list's own entries, so the list must be complete by
    // now and stay unchanged while the grid is in use. Bursts are left out here, whereas the list
    // answer has to skip them itself.
    for (Object& o : level.objects)
        if (o.kind == KIND_MONSTER)
            level.buckets.Add(&o, 0);
    int blocked = 0, differences = 0;
    for (const std::pair<float, float>& p : probes) {
        // The list answers first and serves as the reference, then the grid answers for the same
        // probe.
        level.buckets.active = false;
        bool fromList = level.OnMonster(p.first, p.second);
        level.buckets.active = true;
        differences += level.OnMonster(p.first, p.second) != fromList;
        blocked += fromList;
    }
    level.buckets.active = false;
    EXPECT_EQ(differences, 0);
    EXPECT_GT(blocked, 100);
    EXPECT_LT(blocked, static_cast<int>(probes.size()) - 100);
}

}  // namespace
