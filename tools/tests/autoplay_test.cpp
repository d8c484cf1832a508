// The automatic player on small maps drawn for the purpose: it finishes
// what can be finished (open floor, a soul or a cracked wall in the way,
// pickups in a corridor taken on their good frame), reports a portal the
// virus seals as not finishable, plays the same game from the same seed,
// and its slack is the wait where the grid of waits stops finishing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/demorun.h"
#include "fixtures.h"
#include "platform/mapfiles.h"
#include "bot.h"
#include "run.h"
#include "sim/headless.h"
#include "sim/level.h"

namespace {

class Autoplay : public ::testing::Test {
protected:
    // A manifest naming the map drawn from rows (the fixture letters: '@'
    // start, 'P' portal, 'v' virus, 'M' chaser, 'S' shooter, '%' breakable
    // wall, 'c' pill, 'u' power-up) with the game's animation timings.
    RunSetup Map(const std::vector<std::string>& rows)
    {
        std::string anims;
        for (const char* anim : {"chaser.txt 9 2", "shooter.txt 14 2", "portal.txt 5 6", "pill.txt 45 2",
                                 "power.txt 60 2"}) {
            std::string name, delay, count;
            std::istringstream in(anim);
            in >> name >> delay >> count;
            std::string text = delay + " " + count;
            for (int i = 0; i < std::stoi(count); ++i)
                text += " frame" + std::to_string(i) + ".bmp";
            WriteTextFile(dir.file(name), text);
        }
        std::string map = dir.file("map" + std::to_string(++maps) + ".bmp");
        WriteMapImage(map, rows);
        std::string manifest = dir.file("level.txt");
        auto f = [&](const char* name) { return dir.file(name); };
        WriteTextFile(manifest, "floor.bmp wall.bmp 2 " + f("chaser.txt") + " " + f("shooter.txt") + " burst.bmp " +
                                    f("portal.txt") + " virus.bmp " + f("pill.txt") + " " + f("power.txt") +
                                    " weak.bmp shot.bmp " + map);
        RunSetup setup;
        setup.manifest = manifest;
        setup.map = 1;
        return setup;
    }

    TempDir dir;
    ScopedSettings settings;
    int maps = 0;
};

const unsigned kSeeds[] = {1, 2, 3, 7, 42};

TEST_F(Autoplay, FinishesSmallMaps)
{
    struct Case {
        const char* what;
        std::vector<std::string> rows;
    } cases[] = {
        {"open floor, the portal behind the start",
         {"##########", "#........#", "#.P......#", "#........#", "#......@.#", "#........#", "##########"}},
        {"a chaser between the start and the portal",
         {"###########", "#....@....#", "#.........#", "#.........#", "#.........#", "#.........#",
          "#....M....#", "#.........#", "#....P....#", "###########"}},
        {"a shooter guarding the portal",
         {"###########", "#....@....#", "#.........#", "#.........#", "#.........#", "#.........#",
          "#.........#", "#....S....#", "#....P....#", "###########"}},
        {"a cracked wall sealing the portal",
         {"#########", "#...@...#", "#.......#", "#.......#", "#.......#", "####%####", "#...P...#",
          "#########"}},
        {"green floor to walk around",
         {"############", "#@.........#", "#..........#", "#..........#", "#vvvvvvv...#", "#..........#",
          "#.........P#", "############"}},
    };
    for (const Case& c : cases) {
        RunSetup setup = Map(c.rows);
        for (unsigned seed : kSeeds) {
            SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
            setup.seed = seed;
            RunResult result = PlayMap(setup);
            EXPECT_TRUE(result.finished);
            EXPECT_FALSE(result.brokeDown);
            EXPECT_GT(result.ticks, 0);
            EXPECT_GT(result.calmness, 0.5f);
        }
    }
}

// In a corridor a pickup cannot be walked around: the player has to time
// it. A pill on its panic frame would cost 0.1 calmness, a power-up on its
// bad frame the weapon.
TEST_F(Autoplay, TakesPickupsInACorridorOnTheirGoodFrame)
{
    RunSetup setup = Map({"#####", "#.@.#", "##.##", "##.##", "##c##", "##.##", "##u##", "##.##", "##.##",
                          "##P##", "#####"});
    for (unsigned seed : kSeeds) {
        SCOPED_TRACE(seed);
        setup.seed = seed;
        int badWeapon = 0;
        float lowest = 1;
        RunResult result = PlayMap(setup, [&](int, const TickInput&, const char*, const Level& level) {
            badWeapon += level.weapon == WEAPON_NONE;
            lowest = std::min(lowest, level.calmness);
        });
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(badWeapon, 0);
        EXPECT_EQ(lowest, 1.0f);
    }
}

// Forty tiles of green floor between the start and the portal: 400 ticks
// at 0.004 a tick is more calmness than a player has.
TEST_F(Autoplay, ReportsAPortalTheVirusSealsAsNotFinishable)
{
    std::string sealed = "#@.." + std::string(40, 'v') + "P#";
    std::string wall(sealed.size(), '#');
    RunSetup setup = Map({wall, sealed, wall});
    setup.maxTicks = 1500;
    for (unsigned seed : kSeeds) {
        SCOPED_TRACE(seed);
        setup.seed = seed;
        RunResult result = PlayMap(setup);
        EXPECT_FALSE(result.finished);
        RunResult first;
        EXPECT_EQ(MeasureSlack(setup, SlackGrid{50, 200}, &first), -1);
        EXPECT_FALSE(first.finished);
    }
}

TEST_F(Autoplay, SameSeedSameGame)
{
    RunSetup setup = Map({"#############", "#.....@.....#", "#...........#", "#..vv.......#", "#..vv...M...#",
                          "#...........#", "#.....%%%%%%#", "#.....%.P..c#", "#############"});
    std::vector<std::vector<TickInput>> inputs(2);
    std::vector<RunResult> results;
    for (int run = 0; run < 2; ++run) {
        setup.seed = 5;
        results.push_back(PlayMap(setup, [&](int tick, const TickInput& input, const char*, const Level&) {
            EXPECT_EQ(tick, static_cast<int>(inputs[run].size()) + 1);
            inputs[run].push_back(input);
        }));
    }
    ASSERT_TRUE(results[0].finished);
    EXPECT_EQ(inputs[0], inputs[1]);
    EXPECT_EQ(results[0].ticks, results[1].ticks);
    EXPECT_EQ(results[0].calmness, results[1].calmness);
    // The hook saw every tick.
    EXPECT_EQ(static_cast<int>(inputs[0].size()), results[0].ticks);
}

// A recorded run is a demo that replays to the portal with the digest it
// recorded, starting where a saved game would: on the second of two maps.
TEST_F(Autoplay, RecordsARunAsADemoThatFinishesItsMap)
{
    RunSetup first = Map({"#####", "#@.P#", "#####"});
    RunSetup setup = Map({"#########", "#...@...#", "#.......#", "#..vv...#", "#.....M.#", "#.......#",
                          "#%%%%%%%#", "#..P....#", "#########"});
    // The manifest names both maps, the second one last.
    std::string manifest = ReadTextFile(setup.manifest);
    WriteTextFile(setup.manifest, manifest.substr(0, manifest.rfind(' ')) + " " + dir.file("map1.bmp") + " " +
                                      dir.file("map2.bmp"));
    setup.map = 2;
    setup.seed = 3;
    std::string path = dir.file("run.demo");
    std::string error;
    ASSERT_TRUE(RecordDemo(setup, path, error)) << error;

    Demo demo;
    ASSERT_TRUE(ReadDemoFile(path, demo, error)) << error;
    EXPECT_EQ(demo.savedLevel, 1);
    EXPECT_EQ(demo.seed, 3u);
    // The second map is the last: its portal wins the game.
    EXPECT_EQ(demo.outcome, DEMO_GAME_WON);
    Level level;
    LoadHeadless(level, setup.manifest.c_str(), SharedMapFiles());
    StartDemoRun(level, demo);
    DemoReplay replay(level, demo);
    while (!replay.Done())
        replay.Step();
    EXPECT_TRUE(replay.Matches());
    EXPECT_EQ(replay.Outcome(), DEMO_GAME_WON);
    EXPECT_EQ(replay.Ticks(), static_cast<uint32_t>(PlayMap(setup).ticks));

    // A run that cannot finish writes no proof.
    std::string row = "#@.." + std::string(40, 'v') + "P#";
    RunSetup sealed = Map({std::string(row.size(), '#'), row, std::string(row.size(), '#')});
    sealed.maxTicks = 1500;
    EXPECT_FALSE(RecordDemo(sealed, dir.file("sealed.demo"), error));
}

// The slack is the last wait of the grid before the first one that fails;
// the wait is spent holding nothing.
TEST_F(Autoplay, SlackIsTheLongestWaitThatStillFinishes)
{
    // The virus creeps down the corridor to the portal while the player
    // stands still.
    RunSetup setup = Map({"########", "#..@...#", "#......#", "#......#", "###.####", "###.####", "###.####",
                          "###.####", "###.####", "###P####", "###v####", "###v####", "########"});
    const SlackGrid grid{50, 3000};
    for (unsigned seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        setup.seed = seed;
        RunResult first;
        int slack = MeasureSlack(setup, grid, &first);
        ASSERT_GE(slack, 0);
        ASSERT_LT(slack, grid.limit);
        EXPECT_TRUE(first.finished);
        setup.waitTicks = slack;
        int held = 0;
        RunResult last = PlayMap(setup, [&](int tick, const TickInput& input, const char* activity, const Level&) {
            if (tick <= slack) {
                held += input.actions != 0 || input.turn != 0;
                EXPECT_STREQ(activity, "wait");
            }
        });
        EXPECT_EQ(held, 0);
        EXPECT_TRUE(last.finished);
        setup.waitTicks = slack + grid.step;
        EXPECT_FALSE(PlayMap(setup).finished);
        setup.waitTicks = 0;
    }
}

// The bot's step probe lands where the game's own move puts the player,
// for every walking key, at right angles and between them, in the open and
// against a wall: the player's own body must not block its probe.
TEST_F(Autoplay, StepProbeLandsWhereTheGameMoves)
{
    RunSetup setup = Map({"#######", "#.....#", "#.....#", "#..@..#", "#.....#", "#....P#", "#######"});
    Level level;
    LoadHeadless(level, setup.manifest.c_str(), SharedMapFiles());
    level.NextMap();
    const struct {
        float x, y;
    } places[] = {{3.5f, 3.5f}, {1.35f, 3.5f}, {3.5f, 1.3f}};
    for (const auto& place : places) {
        for (float angle : {0.0f, 45.0f, 90.0f, 135.0f, 200.0f, 315.0f}) {
            for (uint16_t key : {ACTION_FORWARD, ACTION_BACK, ACTION_STEP_LEFT, ACTION_STEP_RIGHT}) {
                SCOPED_TRACE("at " + std::to_string(place.x) + ", " + std::to_string(place.y) + " heading " +
                             std::to_string(angle) + ", key " + std::to_string(key));
                level.playerX = place.x;
                level.playerY = place.y;
                level.playerAngle = angle;
                float x = 0, y = 0;
                StepTo(level, angle, key, x, y);
                EXPECT_EQ(level.playerX, place.x);  // the probe leaves the level as it was
                EXPECT_EQ(level.playerY, place.y);
                TickInput input;
                input.actions = key;
                level.HandleInput(input);
                EXPECT_FLOAT_EQ(x, level.playerX);
                EXPECT_FLOAT_EQ(y, level.playerY);
            }
        }
    }
}

}  // namespace
