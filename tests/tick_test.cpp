// What a tick tells whoever runs the world: its result, and the end of an
// attempt while the world still shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "play_rig.h"
#include "sim/digest.h"
#include "sim/input.h"
#include "sim/level.h"

namespace {

// Keeps what the world looked like when each attempt ended.
class Watch : public WorldEvents {
public:
    // Runs while the ended world is still loaded, so the width and digest are taken at once.
    // Reading them after the tick would describe whatever map had been loaded since. The three
    // lists grow together: entry i of each belongs to the same attempt.
    void AttemptEnded(const Level& level, TickResult how) override
    {
        ended.push_back(how);
        widths.push_back(level.width);
        digests.push_back(WorldDigest(level));
    }
    std::vector<TickResult> ended;
    std::vector<int> widths;
    std::vector<uint64_t> digests;
};

class Tick : public ::testing::Test {
protected:
    // Maps of widths 5, 6, ...: the width tells which one is loaded.
    void Maps(const std::vector<std::vector<std::string>>& rows)
    {
        // The vector's order becomes the order of play, and the first entry is the map a test
        // starts on.
        for (size_t i = 0; i < rows.size(); ++i) {
            std::string path = dir.file("map" + std::to_string(i) + ".bmp");
            WriteMapImage(path, rows[i]);
            level.maps.push_back(path);
        }
        EquipLevel(level);
        ASSERT_TRUE(level.NextMap());
        // Attached after the first map is in, so the lists hold what the test's own ticks cause.
        level.events = &watch;
    }
    TempDir dir;
    Level level;
    Watch watch;
    Progression inOrder;
};

// The portal fills x from 3 to 4 and the player starts in the tile to its left, so a test reaches
// it by setting playerX instead of walking.
const std::vector<std::string> kAtPortal = {"#####", "#...#", "#.@P#", "#...#", "#####"};
const std::vector<std::string> kWide = {"######", "#.@..#", "#....#", "######"};

TEST_F(Tick, APortalEndsTheAttemptBeforeTheNextMapLoads)
{
    Maps({kAtPortal, kWide});
    // Still 0.1 short of the portal's tile, yet near enough for the tick to end the map.
    level.playerX = 2.9f;
    uint64_t before = WorldDigest(level);
    EXPECT_EQ(level.RunTick(TickInput(), inOrder), TickResult::MapFinished);
    EXPECT_EQ(watch.ended, (std::vector<TickResult>{TickResult::MapFinished}));
    // Width 5 here against 6 in the level afterwards shows that the event came before the load.
    EXPECT_EQ(watch.widths, (std::vector<int>{5}));
    EXPECT_NE(watch.digests[0], before) << "the virus and the objects had their turn";
    EXPECT_EQ(level.width, 6);
    EXPECT_EQ(level.RunTick(TickInput(), inOrder), TickResult::Played);
    EXPECT_EQ(watch.ended.size(), 1u);
}

TEST_F(Tick, TheLastPortalWinsAndLoadsNothing)
{
    Maps({kAtPortal});
    level.playerX = 2.9f;
    int loads = level.mapLoads;
    TickInput right;
    right.actions = ACTION_TURN_RIGHT;
    EXPECT_EQ(level.RunTick(right, inOrder), TickResult::GameWon);
    // The event tells how the attempt ended, the tick's result what that meant for the game, so
    // the two differ on the last map.
    EXPECT_EQ(watch.ended, (std::vector<TickResult>{TickResult::MapFinished}));
    EXPECT_EQ(level.mapLoads, loads);
    EXPECT_EQ(level.playerAngle, 0.0f) << "the player's input of that tick is not played";
}

TEST_F(Tick, ABreakdownThatRunsOutStartsTheMapOver)
{
    Maps({kWide, kAtPortal});
    level.calmness = 0;
    // A timer of 2 lasts through one tick and runs out in the second.
    level.deathTimer = 2;
    EXPECT_EQ(level.RunTick(TickInput(), inOrder), TickResult::Played);
    EXPECT_TRUE(watch.ended.empty());
    // The map itself has no souls or items, so an empty list after the retry proves that the
    // reload dropped this object.
    level.objects.push_back(Object());
    TickInput walk;
    walk.actions = ACTION_FORWARD;
    EXPECT_EQ(level.RunTick(walk, inOrder), TickResult::Retried);
    ASSERT_EQ(watch.ended, (std::vector<TickResult>{TickResult::Retried}));
    EXPECT_EQ(level.width, 6) << "the same map";
    EXPECT_TRUE(level.objects.empty());
    EXPECT_FLOAT_EQ(level.playerY, 1.6f) << "the tick's keys act on the reloaded map";
}

// A progression of a tool's own: the portal leads back to the first map,
// and the tick goes on there, the map change made where the rules make it.
class BackToTheFirst : public Progression {
public:
    bool MapFinished(Level& level) override
    {
        // Noted before EnterMap replaces the map, so it is the width of the map just finished.
        widthsAtPortal.push_back(level.width);
        return level.EnterMap(1);
    }
    void BreakdownOver(Level& level) override
    {
        ++breakdowns;
        // Hands over to the standard rule, so counting leaves the retry itself unchanged.
        Progression::BreakdownOver(level);
    }
    std::vector<int> widthsAtPortal;
    int breakdowns = 0;
};

TEST_F(Tick, TheProgressionHandedInChoosesTheMapAndTheTickPlaysOnIt)
{
    Maps({kWide, kAtPortal});
    // Moves on to the portal map, the last in the list, where the standard progression would win
    // the game.
    ASSERT_TRUE(level.NextMap());
    level.playerX = 2.9f;
    BackToTheFirst back;
    TickInput walk;
    walk.actions = ACTION_FORWARD;
    EXPECT_EQ(level.RunTick(walk, back), TickResult::MapFinished);
    EXPECT_EQ(back.widthsAtPortal, (std::vector<int>{5}));
    EXPECT_EQ(level.width, 6) << "the first map";
    EXPECT_EQ(level.MapNumber(), 1);
    // The portal map's start is in row 2, so a y of 1.6 can come just from the first map's start
    // in row 1.
    EXPECT_FLOAT_EQ(level.playerY, 1.6f) << "the tick's keys act on the map entered";
    EXPECT_EQ(watch.ended, (std::vector<TickResult>{TickResult::MapFinished}));

    // A breakdown that ran out goes through it too.
    level.calmness = 0;
    level.deathTimer = 0;
    EXPECT_EQ(level.RunTick(TickInput(), back), TickResult::Retried);
    EXPECT_EQ(back.breakdowns, 1);
    EXPECT_EQ(level.MapNumber(), 1);
    // The retry also winds the timer back up, or the next breakdown would begin already spent.
    EXPECT_EQ(level.deathTimer, kDeathTicks);
}

}  // namespace
