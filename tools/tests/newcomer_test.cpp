// The newcomer: it knows only what the frames showed it, a reaction time
// late, forgets what it sees is gone and, in time, what it saw long ago or
// only in passing, stops to think at forks, plays a seed the same each
// time, and keeps the map's layout when the
// map starts over; it finds portals it cannot see by exploring toward the
// arrow, plays a second go at a map quicker for what it saw on the first,
// and its attempts, their time and their breakdowns are counted the same
// side by side as one by one.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "fixtures.h"
#include "newcomer.h"
#include "platform/mapfiles.h"
#include "run.h"
#include "sim/headless.h"
#include "sim/level.h"

namespace {

// Shows the same frame of the world `frames` times, as if no tick passed.
void Look(Memory& memory, const Level& level, int frames)
{
    for (int i = 0; i < frames; ++i)
        memory.See(level);
}

bool Noticed(const Memory& memory, int kind, float x, float y)
{
    for (const Object& o : memory.Noticed())
        if (o.kind == kind && o.x == x && o.y == y)
            return true;
    return false;
}

// Facing down the map: a soul and a pill in the room, a wall across it,
// and behind the wall another soul and the portal.
const std::vector<std::string> kRoom = {"###########", "#....@....#", "#.........#", "#....Mc...#",
                                        "#.........#", "###########", "#....M..P.#", "###########"};

TEST(NewcomerMemory, KnowsOnlyWhatTheFramesShowedAReactionTimeLate)
{
    Level level;
    FillLevel(level, kRoom);
    // Where the objects' pass points the arrow.
    level.exitX = 8;
    level.exitY = 6;
    Memory memory;
    Tile tile;
    float fromX, fromY, dirX, dirY;
    // The decisions up to kReactionTicks after the first frame know nothing.
    Look(memory, level, Memory::kReactionTicks);
    EXPECT_FALSE(memory.KnowsTile(5, 3, tile));
    EXPECT_TRUE(memory.Noticed().empty());
    EXPECT_FALSE(memory.Arrow(fromX, fromY, dirX, dirY));

    Look(memory, level, 1);
    struct Case {
        const char* what;
        int x, y;
        bool known;
        int type;
    } cases[] = {
        {"floor in front", 5, 3, true, TILE_FLOOR},
        {"the wall's face", 5, 5, true, TILE_WALL},
        {"behind the wall", 5, 6, false, 0},
        {"the portal's tile", 8, 6, false, 0},
        {"behind the player", 5, 0, false, 0},
        {"beside the player", 1, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(memory.KnowsTile(c.x, c.y, tile), c.known);
        if (c.known) {
            EXPECT_EQ(tile.type, c.type);
        }
    }
    EXPECT_TRUE(Noticed(memory, KIND_MONSTER, 5.5f, 3.5f));
    EXPECT_TRUE(Noticed(memory, KIND_PILL, 6.5f, 3.5f));
    EXPECT_EQ(memory.Noticed().size(), 2u);
    // Nothing past the wall in the world it plays on either.
    for (const Object& o : memory.Believed().objects)
        EXPECT_LT(o.y - Memory::kMargin, 5.0f);
    ASSERT_TRUE(memory.Arrow(fromX, fromY, dirX, dirY));
    EXPECT_NEAR(dirX, 2.5f / std::sqrt(2.5f * 2.5f + 4.5f * 4.5f), 1e-5);
    EXPECT_NEAR(dirY, 4.5f / std::sqrt(2.5f * 2.5f + 4.5f * 4.5f), 1e-5);
}

TEST(NewcomerMemory, KnowsNothingPastTheFog)
{
    std::vector<std::string> hall = {"#####", "#.@.#"};
    for (int y = 2; y < 32; ++y)
        hall.push_back(y == 12 || y == 26 ? "#.M.#" : "#...#");
    hall.push_back("#####");
    Level level;
    FillLevel(level, hall);
    Memory memory;
    Look(memory, level, Memory::kReactionTicks + 1);
    Tile tile;
    EXPECT_TRUE(memory.KnowsTile(2, 19, tile));
    EXPECT_FALSE(memory.KnowsTile(2, 22, tile));
    EXPECT_TRUE(Noticed(memory, KIND_MONSTER, 2.5f, 12.5f));
    EXPECT_FALSE(Noticed(memory, KIND_MONSTER, 2.5f, 26.5f));
}

TEST(NewcomerMemory, KeepsTheLayoutAndThePickupsWhenTheMapStartsOver)
{
    Level level;
    FillLevel(level, kRoom);
    Memory memory;
    Look(memory, level, Memory::kReactionTicks + 1);
    memory.StartOver();
    // The map loaded again: the same things, new objects.
    FillLevel(level, kRoom);
    Look(memory, level, 1);
    Tile tile;
    EXPECT_TRUE(memory.KnowsTile(5, 3, tile));
    EXPECT_TRUE(Noticed(memory, KIND_PILL, 6.5f, 3.5f));
    // The soul started over too: it is seen anew, a reaction time late.
    EXPECT_FALSE(Noticed(memory, KIND_MONSTER, 5.5f, 3.5f));
    Look(memory, level, Memory::kReactionTicks);
    EXPECT_TRUE(Noticed(memory, KIND_MONSTER, 5.5f, 3.5f));
}

TEST(NewcomerMemory, ForgetsWhatIsNoLongerThere)
{
    Level level;
    FillLevel(level, kRoom);
    Memory memory;
    Look(memory, level, Memory::kReactionTicks + 1);
    ASSERT_TRUE(Noticed(memory, KIND_MONSTER, 5.5f, 3.5f));
    ASSERT_TRUE(Noticed(memory, KIND_PILL, 6.5f, 3.5f));
    // The soul walked off out of view; the player walked onto the pill,
    // which the pill's sprite cannot show from there, and took it.
    level.objects.remove_if([](const Object& o) { return o.y == 3.5f; });
    Object soul;
    soul.x = 9.5f;
    soul.y = 1.5f;
    level.objects.push_back(soul);
    level.playerX = 6.6f;
    level.playerY = 3.4f;
    Look(memory, level, 1);
    EXPECT_FALSE(Noticed(memory, KIND_PILL, 6.5f, 3.5f));
    // The soul's old place is in plain view, and empty.
    level.playerX = 5.5f;
    level.playerY = 1.5f;
    Look(memory, level, 1);
    EXPECT_FALSE(Noticed(memory, KIND_MONSTER, 5.5f, 3.5f));
    EXPECT_TRUE(memory.Noticed().empty());
}

TEST(NewcomerMemory, ForgetsAGlimpseSoonerThanWhatItWatched)
{
    Level level;
    FillLevel(level, kRoom);
    Tile tile;
    // Facing down the room for `frames`, then up at the wall behind for
    // `away` frames: whether the floor in front is still known.
    auto remembered = [&](int frames, int away) {
        Memory memory;
        level.playerAngle = 0;
        Look(memory, level, frames);
        level.playerAngle = 180;
        Look(memory, level, away);
        return memory.KnowsTile(5, 3, tile);
    };
    struct Case {
        const char* what;
        int frames, away;
        bool known;
    } cases[] = {
        {"a glimpse, soon after", 1, Memory::kGlimpseTicks / 2, true},
        {"a glimpse, later", 1, Memory::kGlimpseTicks + Memory::kReactionTicks + 2, false},
        {"watched, as late", Memory::kWellSeenTicks, Memory::kGlimpseTicks + Memory::kReactionTicks + 2, true},
        {"watched, half a minute on", Memory::kWellSeenTicks, Memory::kFadeTicks + Memory::kReactionTicks + 2,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(remembered(c.frames, c.away), c.known);
    }
}

class NewcomerPlay : public ::testing::Test {
protected:
    RunSetup Map(const std::vector<std::string>& rows)
    {
        TempDir* dir = new TempDir;
        dirs.emplace_back(dir);
        RunSetup setup;
        setup.manifest = WriteHeadlessManifest(*dir, {rows});
        setup.maxTicks = 3000;
        return setup;
    }

    std::vector<std::unique_ptr<TempDir>> dirs;
    ScopedSettings settings;
};

// The portal is behind a wall that the arrow points into; the way round
// it is at the far end.
const std::vector<std::string> kWalledPortal = {
    "#############", "#.....@.....#", "#...........#", "#.#########.#", "#.#.......#.#", "#.#...P...#.#",
    "#.#.......#.#", "#.####.####.#", "#...........#", "#############"};

TEST_F(NewcomerPlay, FindsPortalsItCannotSee)
{
    struct Case {
        const char* what;
        std::vector<std::string> rows;
    } cases[] = {
        {"behind a wall the arrow points into", kWalledPortal},
        {"behind the start", {"#########", "#...P...#", "#.......#", "#...@...#", "#.......#", "#.......#", "#########"}},
        {"sealed by a cracked wall",
         {"#########", "#...@...#", "#.......#", "#.......#", "####%####", "#.......#", "#...P...#", "#########"}},
        {"past a chaser",
         {"###########", "#....@....#", "#.........#", "#.........#", "#.........#", "#....M....#", "#.........#",
          "#.........#", "#....P....#", "###########"}},
    };
    for (const Case& c : cases) {
        RunSetup setup = Map(c.rows);
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
            setup.seed = seed;
            NewcomerResult result = PlayNewcomer(setup, kNewcomerAttempts);
            EXPECT_EQ(result.finishedOn, 1);
            EXPECT_EQ(result.attempts, 1);
            EXPECT_GT(result.calmness, 0.5f);
        }
    }
}

TEST_F(NewcomerPlay, PlaysTheMapAgainQuickerForWhatItSaw)
{
    RunSetup setup = Map(kWalledPortal);
    // Ticks to the portal from the map's load, or -1.
    auto play = [&](Newcomer& newcomer) {
        Level level;
        LoadHeadless(level, setup.manifest.c_str(), SharedMapFiles());
        level.NextMap();
        level.random.Seed(1);
        Progression progression;
        for (int tick = 1; tick <= setup.maxTicks; ++tick) {
            TickResult result = level.RunTick(newcomer.Play(level), progression);
            if (result == TickResult::MapFinished || result == TickResult::GameWon)
                return tick;
            level.Settle();
        }
        return -1;
    };
    Newcomer newcomer;
    int first = play(newcomer);
    ASSERT_GT(first, 0);
    newcomer.StartOver();
    int second = play(newcomer);
    Newcomer fresh;
    EXPECT_EQ(play(fresh), first);
    EXPECT_GT(second, 0);
    EXPECT_LT(second, first * 3 / 4);
}

TEST_F(NewcomerPlay, StopsAtForksAndPlaysTheSameForTheSameSeed)
{
    RunSetup setup = Map(kWalledPortal);
    const uint16_t walking = ACTION_FORWARD | ACTION_BACK | ACTION_STEP_LEFT | ACTION_STEP_RIGHT;
    struct Trace {
        std::vector<uint16_t> keys;
        int doubting = 0, walkedWhileDoubting = 0;
    };
    auto play = [&](unsigned seed) {
        setup.seed = seed;
        Trace trace;
        PlayNewcomer(setup, kNewcomerAttempts,
                     [&](int, int, const TickInput& input, const char* activity, const Level&) {
                         trace.keys.push_back(input.actions);
                         if (std::string(activity) == "doubt") {
                             ++trace.doubting;
                             trace.walkedWhileDoubting += (input.actions & walking) != 0;
                         }
                     });
        return trace;
    };
    Trace first = play(1);
    // The map's corridors part at its corners: it stands there a while.
    EXPECT_GE(first.doubting, Newcomer::kHesitateMinTicks);
    EXPECT_EQ(first.walkedWhileDoubting, 0);
    EXPECT_EQ(play(1).keys, first.keys);
    // Another seed thinks for other lengths of time.
    bool differs = false;
    for (unsigned seed : {2u, 3u, 4u})
        differs |= play(seed).keys != first.keys;
    EXPECT_TRUE(differs);
}

TEST_F(NewcomerPlay, CountsEveryAttemptAndItsBreakdownTheSameSideBySide)
{
    // Forty tiles of green floor before the portal: more than a player's
    // calmness lasts, every time.
    std::string row = "#@.." + std::string(40, 'v') + "P#";
    RunSetup setup = Map({std::string(row.size(), '#'), row, std::string(row.size(), '#')});
    NewcomerReport alone = SweepNewcomer(setup.manifest, 1, 1, 4, 1500, kNewcomerAttempts, 1);
    NewcomerReport sideBySide = SweepNewcomer(setup.manifest, 1, 1, 4, 1500, kNewcomerAttempts, 2);
    ASSERT_EQ(alone.results.size(), 4u);
    ASSERT_EQ(sideBySide.results.size(), 4u);
    for (size_t i = 0; i < alone.results.size(); ++i) {
        SCOPED_TRACE(i);
        const NewcomerResult& r = alone.results[i];
        EXPECT_EQ(r.finishedOn, 0);
        EXPECT_EQ(r.attempts, kNewcomerAttempts);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.virusBreakdowns, kNewcomerAttempts);
        EXPECT_EQ(r.soulBreakdowns + r.otherBreakdowns, 0);
        // Two breakdowns faded out, 200 ticks each, before the last one.
        EXPECT_GT(r.ticks, 2 * 200 + 3 * 250);
        // Every figure comes back through the pipe as the lone run made it.
        const NewcomerResult& s = sideBySide.results[i];
        EXPECT_EQ(std::tie(s.finishedOn, s.attempts, s.ticks, s.calmness, s.timedOut, s.virusBreakdowns,
                           s.soulBreakdowns, s.otherBreakdowns),
                  std::tie(r.finishedOn, r.attempts, r.ticks, r.calmness, r.timedOut, r.virusBreakdowns,
                           r.soulBreakdowns, r.otherBreakdowns));
    }
    // An attempt that runs out of time ends the run.
    setup.maxTicks = 100;
    NewcomerResult out = PlayNewcomer(setup, kNewcomerAttempts);
    EXPECT_TRUE(out.timedOut);
    EXPECT_EQ(out.attempts, 1);
    EXPECT_EQ(out.ticks, 100);
}

}  // namespace
