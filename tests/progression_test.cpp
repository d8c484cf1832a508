#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/progress.h"
#include "base/error.h"
#include "fixtures.h"
#include "platform/mapfiles.h"
#include "platform/settings.h"
#include "sim/level.h"

namespace {

// Map i of the list is i + 1 tiles wide, so the width tells which one is
// loaded.
class MapOrder : public ::testing::Test {
protected:
    void MakeMaps(int count)
    {
        for (int i = 0; i < count; ++i) {
            std::string path = dir.file("map" + std::to_string(i) + ".bmp");
            WriteMapImage(path, {std::string(i + 1, '.')});
            level.maps.push_back(path);
        }
    }

    // Which map the game's next (0), retry (1) or restart (-1) loaded
    // (1-based), or 0 when the list ran out and the game was won.
    int Load(int mode)
    {
        bool entered = mode == 1 ? level.RetryMap() : mode == -1 ? level.RestartMap() : level.NextMap();
        if (!entered) {
            WinGame();
            return 0;
        }
        return level.width;
    }

    void SetUp() override { level.mapReader = &SharedMapFiles(); }

    ScopedSettings settings;
    TempDir dir;
    Level level;
};

struct SequenceCase {
    int maps;
    std::vector<int> modes;
    std::vector<int> loaded;  // per call: map number, 0 for the end of the game
};

class Sequences : public MapOrder, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(Sequences, LoadTheExpectedMaps)
{
    MakeMaps(GetParam().maps);
    std::vector<int> loaded;
    for (int mode : GetParam().modes) {
        loaded.push_back(Load(mode));
        // A game that ended stays ended for this list.
        if (loaded.back() == 0)
            break;
        // The window title's number is the map just loaded.
        EXPECT_EQ(level.MapNumber(), loaded.back());
    }
    EXPECT_EQ(loaded, GetParam().loaded);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Sequences,
    ::testing::Values(
        // Nothing to play: whatever the first mode, the game is over.
        SequenceCase{0, {0}, {0}}, SequenceCase{0, {1}, {0}}, SequenceCase{0, {-1}, {0}},
        // One map: retry and restart replay it, next ends the game.
        SequenceCase{1, {0, 1, -1, 1, 0}, {1, 1, 1, 1, 0}},
        // A retry as the first call acts as next.
        SequenceCase{1, {1, 0}, {1, 0}}, SequenceCase{1, {-1, 0}, {1, 0}},
        // Five maps: retry after the last one replays it.
        SequenceCase{5, {0, 0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 0}, {1, 2, 2, 3, 1, 2, 3, 4, 5, 5, 5, 0}}));

// The world only says that the list has run out; the saved level and the
// congratulation are the game's.
TEST_F(MapOrder, EndOfTheListLoadsNothingAndSavesNothing)
{
    MakeMaps(1);
    WriteSetting("Level", 4);
    ASSERT_TRUE(level.NextMap());
    int loads = level.mapLoads;
    EXPECT_FALSE(level.NextMap());
    EXPECT_FALSE(level.NextMap());
    EXPECT_EQ(level.mapLoads, loads);
    EXPECT_EQ(level.width, 1);
    EXPECT_EQ(ReadSetting("Level"), 4);
}

TEST_F(MapOrder, EndOfTheListResetsTheSavedLevel)
{
    MakeMaps(1);
    WriteSetting("Level", 4);
    ASSERT_EQ(Load(0), 1);
    EXPECT_EQ(ReadSetting("Level"), 4);
    ASSERT_EQ(Load(0), 0);
    EXPECT_EQ(ReadSetting("Level"), 0);
    // It reached the file, not only Allegro's copy of it.
    EXPECT_NE(ReadTextFile(settings.path()).find("Level = 0"), std::string::npos)
        << ReadTextFile(settings.path());
}

// The entry function's resume: the first map, then one more per level
// finished, each loaded in turn, wherever the cursor stood before.
TEST_F(MapOrder, ResumingSkipsTheFinishedLevels)
{
    MakeMaps(5);
    struct Case {
        int finished;
        int expected;  // map played, 0 for the end of the game
        int loads;     // maps loaded on the way
    };
    for (Case c : {Case{0, 1, 1}, Case{2, 3, 3}, Case{4, 5, 5}, Case{5, 0, 5}, Case{9, 0, 5}}) {
        SCOPED_TRACE(c.finished);
        level.NextMap();
        WriteSetting("Level", c.finished);
        int loads = level.mapLoads;
        int played = level.EnterMap(c.finished + 1) ? level.width : 0;
        if (!played)
            WinGame();
        EXPECT_EQ(played, c.expected);
        EXPECT_EQ(level.mapLoads - loads, c.loads);
        EXPECT_EQ(ReadSetting("Level"), c.expected ? c.finished : 0);
    }
}

TEST_F(MapOrder, EveryLoadResetsHeadingAndCalmnessAndOnlyRetryTheWeaponAndTheFade)
{
    MakeMaps(2);
    struct Case {
        int mode;
        int weaponAfter;
        int deathTimerAfter;  // only a retry gives the breakdown fade anew
    };
    for (Case c : {Case{0, 2, 0}, Case{0, 2, 0}, Case{1, 1, 200}, Case{-1, 2, 0}, Case{1, 1, 200}}) {
        SCOPED_TRACE(c.mode);
        level.playerAngle = 123.0f;
        level.calmness = 0.0f;
        level.weapon = 2;
        level.weaponTimer = 300;
        level.deathTimer = 0;
        ASSERT_NE(Load(c.mode), 0);
        EXPECT_EQ(level.playerAngle, 0.0f);
        EXPECT_EQ(level.calmness, 1.0f);
        EXPECT_EQ(level.weapon, c.weaponAfter);
        EXPECT_EQ(level.weaponTimer, 300);
        EXPECT_EQ(level.deathTimer, c.deathTimerAfter);
    }
}

TEST_F(MapOrder, MissingMapEndsTheGameWithoutMovingOn)
{
    MakeMaps(1);
    level.maps.push_front(dir.file("gone.bmp"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            level.NextMap();
            FAIL() << "no error";
        } catch (const GameError& error) {
            EXPECT_EQ(error.text, "Error opening file");
        }
    }
}

// A monster of variant v is drawn with monsterAnims[v]: a map must not
// place one the level has no animation for.
TEST_F(MapOrder, MonstersNeedTheirAnimations)
{
    struct Case {
        const char* row;
        int anims;
        bool ends;
    };
    const Case cases[] = {
        {"M.", 0, true}, {"S.", 0, true}, {"MS", 1, true}, {"M.", 1, false},
        {"MS", 2, false}, {"Pc", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << " with " << c.anims << " animations");
        Level level;
        level.mapReader = &SharedMapFiles();
        std::string path = dir.file("monsters.bmp");
        WriteMapImage(path, {c.row});
        level.maps.push_back(path);
        level.monsterAnims.resize(c.anims);
        try {
            level.NextMap();
            EXPECT_FALSE(c.ends) << "loaded";
        } catch (const GameError& error) {
            EXPECT_TRUE(c.ends) << error.text;
            EXPECT_NE(error.text.find("monster animation"), std::string::npos) << error.text;
        }
    }
}

}  // namespace
