/*
 * Runs the per-tick object pass, HandleObjects, on tiny hand-drawn levels and checks what it does
 * to bullets, monsters, contacts, timers and portals. A test fills a level from rows of
 * characters, adjusts the player, tiles or objects by hand, runs a counted number of ticks, then
 * reads back the level and the sounds and cues gathered by the rig. The pass returns true when the
 * player takes a portal, and GameTick then counts the level in the settings and loads the next map
 * or ends the game. Most expectations rest on exact tick counts, so a changed step or timer shifts
 * them.
 */
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "fixtures.h"
#include "platform/settings.h"
#include "play_rig.h"
#include "sim/level.h"

namespace {

class ObjectsTest : public ::testing::Test {
protected:
    // Must run before a test touches the level: the tiles and objects come from the rows, and the
    // rig has to be listening before the first tick for effects and cues to be recorded.
    void Fill(const std::vector<std::string>& rows)
    {
        FillLevel(level, rows);
        EquipLevel(level);
        rig.Listen(level);
    }
    // The returned reference points into level.objects, so it is good only until that object is
    // removed.
    Object& Add(int kind, float x, float y, float dx = 0, float dy = 0, int life = 20)
    {
        level.objects.push_back(MakeBullet(kind, x, y, dx, dy, life));
        return level.objects.back();
    }
    int Count(int kind) const
    {
        int n = 0;
        for (const Object& o : level.objects)
            n += o.kind == kind;
        return n;
    }
    // Gives the earliest match in list order, or null when there is none. The pointer refers to
    // the stored object, so tests can change it, and it dies with that object's removal.
    Object* First(int kind)
    {
        for (Object& o : level.objects)
            if (o.kind == kind)
                return &o;
        return nullptr;
    }

    // Members are destroyed in reverse order: the level goes first, while the rig it was connected
    // to and the settings still exist.
    ScopedSettings settings;
    PlayRig rig;
    Level level;
};

// Ten rows of floor, the player well inside on clean floor.
const std::vector<std::string> kLongRoom = {
    "#####", "#...#", "#.@.#", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", "#####",
};

// A burst lives for life + 2 moves: 20 falls to -1 in 21 ticks, and the tick that finds it at -1
// still moves it and then removes it. Running out of life makes no sound, unlike hitting a wall.
TEST_F(ObjectsTest, BurstMakesTwentyTwoMoves)
{
    Fill(kLongRoom);
    level.playerX = 1.5f;  // out of the burst's way
    Add(KIND_BURST, 2.5f, 2.6f, 0, 0.2f, 20);
    int ticks = 0;
    float lastY = 0;
    while (Count(KIND_BURST) > 0 && ticks < 100) {
        // Read before the tick, because the last tick removes the burst and leaves nothing to ask.
        if (Object* b = First(KIND_BURST))
            lastY = b->y;
        level.HandleObjects();
        ++ticks;
    }
    EXPECT_EQ(ticks, 22);
    // Seen after 21 moves; the 22nd move, to 7.0, comes with the removal.
    EXPECT_NEAR(lastY, 6.8f, 1e-4);
    EXPECT_TRUE(rig.Effects().empty());
}

// Erasing an object must neither skip its neighbour nor handle it twice. One move takes the second
// burst from 3.5 to 3.7 and its life from 20 to 19; skipped it would stay at 3.5, and handled
// twice it would reach 3.9.
TEST_F(ObjectsTest, RemovalGoesOnWithTheNextObject)
{
    Fill(kLongRoom);
    level.playerX = 1.5f;
    Add(KIND_BURST, 2.5f, 3.5f, 0, 0.2f, -1);  // spent: goes this tick
    Add(KIND_BURST, 3.5f, 3.5f, 0, 0.2f, 20);
    level.HandleObjects();
    ASSERT_EQ(level.objects.size(), 1u);
    EXPECT_FLOAT_EQ(level.objects.front().x, 3.5f);
    EXPECT_FLOAT_EQ(level.objects.front().y, 3.7f);
    EXPECT_EQ(level.objects.front().life, 19);
}

// The wall character is put at tile (2, 2), and tileAfter is the type expected there once the
// bullet has hit: a weak wall becomes floor, a solid one stays.
struct WallCase {
    const char* name;
    int kind;
    char wall;
    int tileAfter;
};

class WallHit : public ObjectsTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallHit, RemovesTheBulletAndPlaysTheWallSound)
{
    const WallCase& c = GetParam();
    Fill({"#####", "#...#", std::string("#.") + c.wall + ".#", "#.@.#", "#####"});
    WriteSetting("sound", 5);
    // Moves the player out of column 2, where the bullet flies.
    level.playerX = 1.5f;
    Add(c.kind, 2.5f, 1.5f, 0, 0.2f, 20);
    level.HandleObjects();
    level.HandleObjects();
    EXPECT_EQ(level.objects.size(), 1u);  // 1.7, then 1.9: still in flight
    // The third move reaches y = 2.1, which is inside tile row 2, so the wall is hit on this tick.
    level.HandleObjects();
    EXPECT_TRUE(level.objects.empty());
    EXPECT_EQ(level.tiles[level.toData(2, 2)].type, c.tileAfter);
    ASSERT_EQ(rig.Effects().size(), 1u);
    EXPECT_EQ(rig.Effects()[0].sample, rig.assets.hit2Sample);
    EXPECT_EQ(rig.Effects()[0].volume, 128);
    // Told by a caption, shot or burst alike.
    EXPECT_EQ(rig.cues.heard, Cues::Heard::WallHit);
    EXPECT_EQ(rig.cues.captionTicks, Cues::kCaptionTicks);
}

INSTANTIATE_TEST_SUITE_P(
    Walls, WallHit,
    ::testing::Values(WallCase{"BurstBreaksWeakWall", KIND_BURST, '%', TILE_FLOOR},
                      WallCase{"ShotBreaksWeakWall", KIND_SHOT, '%', TILE_FLOOR},
                      WallCase{"BurstLeavesWall", KIND_BURST, '#', TILE_WALL}),
    [](const ::testing::TestParamInfo<WallCase>& info) { return std::string(info.param.name); });

// Tiles beyond the map edge do not count as walls. The burst leaves through the open column 0 and
// ends near x = 1.5 - 22 * 0.2 = -2.9, after the same 22 ticks as in the open room and without a
// sound.
TEST_F(ObjectsTest, BurstFliesOnThroughAGapOutOfTheMap)
{
    Fill({"#####", "#...#", "....#", "#.@.#", "#####"});
    level.playerY = 3.5f;
    Add(KIND_BURST, 1.5f, 2.5f, -0.2f, 0, 20);
    int ticks = 0;
    while (!level.objects.empty() && ticks < 100) {
        level.HandleObjects();
        ++ticks;
    }
    EXPECT_EQ(ticks, 22);
    EXPECT_TRUE(rig.Effects().empty());
}

// The player at (2, 2) and the monster at (4, 2) share a row, with one wall tile between them at
// (3, 2). Tests that need a clear line of sight turn that tile into floor.
const std::vector<std::string> kWallBetween = {
    "#######",
    "#.....#",
    "#.@#M.#",
    "#.....#",
    "#######",
};

// A chaser moves 0.05 per tick when it sees the player, so ten ticks in sight would have brought
// it to x = 4.0.
TEST_F(ObjectsTest, ChaserBehindWallWaits)
{
    Fill(kWallBetween);
    for (int i = 0; i < 10; ++i)
        level.HandleObjects();
    Object* m = First(KIND_MONSTER);
    EXPECT_FLOAT_EQ(m->x, 4.5f);
    EXPECT_FLOAT_EQ(m->y, 2.5f);
}

TEST_F(ObjectsTest, ChaserInSightStepsTowardThePlayer)
{
    Fill(kWallBetween);
    level.tiles[level.toData(3, 2)].type = TILE_FLOOR;
    level.HandleObjects();
    Object* m = First(KIND_MONSTER);
    EXPECT_FLOAT_EQ(m->x, 4.45f);
    EXPECT_FLOAT_EQ(m->y, 2.5f);
    EXPECT_EQ(Count(KIND_SHOT), 0);
}

// A stun freezes the cooldown as well as the movement. The delay of 20 uses up ticks 1 to 20; on
// tick 21 both monsters move and the shooter's cooldown goes from 5 to 4.
TEST_F(ObjectsTest, StunnedMonsterWaitsTwentyTicks)
{
    Fill(kWallBetween);
    level.tiles[level.toData(3, 2)].type = TILE_FLOOR;
    // This pointer is kept across the Add below and all the ticks, so level.objects must be a
    // container whose elements stay in place when it grows.
    Object* chaser = First(KIND_MONSTER);
    chaser->delay = 20;
    Object& shooter = Add(KIND_MONSTER, 4.5f, 3.5f);
    shooter.variant = 1;
    shooter.delay = 20;
    shooter.cooldown = 5;
    for (int i = 0; i < 20; ++i)
        level.HandleObjects();
    EXPECT_FLOAT_EQ(chaser->x, 4.5f);
    EXPECT_FLOAT_EQ(shooter.x, 4.5f);
    EXPECT_EQ(shooter.cooldown, 5);
    level.HandleObjects();
    EXPECT_LT(chaser->x, 4.5f);
    EXPECT_LT(shooter.x, 4.5f);
    EXPECT_EQ(shooter.cooldown, 4);
}

// A corridor long enough that a shooter walking down it never arrives.
std::vector<std::string> Corridor()
{
    // The player stands in row 1 and the shooter in row 22, 21 tiles apart. At 0.025 per tick, 230
    // ticks cover at most 5.75 tiles.
    std::vector<std::string> rows = {"###", "#@#"};
    for (int i = 0; i < 20; ++i)
        rows.push_back("#.#");
    rows.push_back("#S#");
    rows.push_back("###");
    return rows;
}

// The shot is appended while the pass is running, and the same pass still reaches it. That is why
// its life reads 79 rather than 80 and its position already includes one move.
TEST_F(ObjectsTest, ShotLeavesTheShooterAndFliesInTheSamePass)
{
    Fill(Corridor());
    level.HandleObjects();
    Object* shooter = First(KIND_MONSTER);
    Object* shot = First(KIND_SHOT);
    ASSERT_NE(shot, nullptr);
    // Half speed: 0.025 per tick; the shot starts 0.05 ahead and has
    // already made its first 0.1 move.
    EXPECT_FLOAT_EQ(shooter->y, 22.475f);
    EXPECT_NEAR(shot->x, 1.5f, 1e-6);
    EXPECT_NEAR(shot->y, 22.475f - 0.05f - 0.1f, 1e-5);
    EXPECT_NEAR(shot->dy, -0.1f, 1e-6);
    EXPECT_EQ(shot->life, 79);
    EXPECT_EQ(shot->hits, 2);
    EXPECT_EQ(shot->delay, 0);
    EXPECT_EQ(shot->variant, 0);
    EXPECT_EQ(shot->cooldown, 0);
    EXPECT_EQ(shooter->cooldown, 80);
}

struct ScheduleCase {
    const char* name;
    int hiddenFrom, hiddenTo;  // ticks with a wall across the line, inclusive
    std::vector<int> fired;
};

// A cooldown of 80 is seen only after the tick that fired, so it marks the shots. It needs 80
// ticks to reach 0 and the next one fires, giving a period of 81.
class ShooterSchedule : public ObjectsTest, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(ShooterSchedule, FiresEveryEightyOneTicksInSight)
{
    const ScheduleCase& c = GetParam();
    Fill(Corridor());
    // Row 5 lies far ahead of the shooter, which gets no nearer than about y = 16.75, so the tile
    // cuts the line of sight without ever enclosing the monster.
    int blocker = level.toData(1, 5);
    std::vector<int> fired;
    for (int tick = 1; tick <= 230; ++tick) {
        bool hidden = tick >= c.hiddenFrom && tick <= c.hiddenTo;
        level.tiles[blocker].type = hidden ? TILE_WALL : TILE_FLOOR;
        level.HandleObjects();
        if (First(KIND_MONSTER)->cooldown == 80)
            fired.push_back(tick);
    }
    EXPECT_EQ(fired, c.fired);
}

// Ticks out of sight stop the cooldown instead of letting it run. Hiding ticks 10 to 59 moves the
// second shot from 82 to 82 + 50 = 132, and hiding ticks 1 to 30 delays the first to 31. The range
// 0 to -1 is empty, so nothing is hidden.
INSTANTIATE_TEST_SUITE_P(
    Sight, ShooterSchedule,
    ::testing::Values(ScheduleCase{"AlwaysSeen", 0, -1, {1, 82, 163}},
                      ScheduleCase{"HiddenFiftyTicks", 10, 59, {1, 132, 213}},
                      ScheduleCase{"HiddenAtFirst", 1, 30, {31, 112, 193}}),
    [](const ::testing::TestParamInfo<ScheduleCase>& info) { return std::string(info.param.name); });

TEST_F(ObjectsTest, ChaserNeverFires)
{
    Fill(kWallBetween);
    level.tiles[level.toData(3, 2)].type = TILE_FLOOR;
    // Longer than a shooter's 81-tick period, so a cooldown that merely started full could not
    // hide a shot.
    for (int i = 0; i < 100; ++i)
        level.HandleObjects();
    EXPECT_EQ(Count(KIND_SHOT), 0);
}

// The death timer starts on the very tick that brings calmness to zero, going from 200 to 199, and
// calmness then stays at exactly 0 although the contact goes on.
TEST_F(ObjectsTest, VirusExhaustsCalmnessOnTick250)
{
    Fill({"#####", "#...#", "#.v.#", "#...#", "#####"});
    level.playerX = 2.5f;
    level.playerY = 2.5f;
    for (int tick = 1; tick <= 249; ++tick)
        level.HandleObjects();
    EXPECT_GT(level.calmness, 0.0f);
    EXPECT_EQ(level.deathTimer, 200);
    // The tint loses one each tick, so a reading of 50 after 249 ticks means the contact sets it
    // again every tick, after the countdown.
    EXPECT_EQ(level.stressFlash, 50);
    level.HandleObjects();
    EXPECT_EQ(level.calmness, 0.0f);
    EXPECT_EQ(level.deathTimer, 199);
    level.HandleObjects();
    EXPECT_EQ(level.calmness, 0.0f);
    EXPECT_EQ(level.deathTimer, 198);
}

// The tints have no floor: 1 becomes -499 after 500 ticks, and 0 becomes -500. The weapon timer
// reaches 0 on tick 500, but the weapon drops back to 1 only on the tick after.
TEST_F(ObjectsTest, TintsRunBelowZeroAndThePowerUpLastsFiveHundredTicks)
{
    Fill(kLongRoom);
    level.weapon = 2;
    level.weaponTimer = 500;
    level.calmFlash = 1;
    for (int i = 0; i < 500; ++i)
        level.HandleObjects();
    EXPECT_EQ(level.weapon, 2);
    EXPECT_EQ(level.calmFlash, -499);
    EXPECT_EQ(level.stressFlash, -500);
    level.HandleObjects();
    EXPECT_EQ(level.weapon, 1);
}

TEST_F(ObjectsTest, AnimationsAdvanceBeforeTheContacts)
{
    // The pill shows its chill frame when the tick starts; the tick turns
    // it to the panic frame before the player touches the pill.
    Fill({"#####", "#...#", "#.@.#", "#...#", "#####"});
    // A countdown of 1 lets a single tick turn the frame. In frame 1 the pill takes 0.1 of
    // calmness away, hence 0.5 to 0.4.
    for (Anim* anim : {&level.pillAnim, &level.powerAnim, &level.portalAnim}) {
        anim->frameDelay = 1;
        anim->countdown = 1;
    }
    Add(KIND_PILL, 2.5f, 2.5f);
    level.calmness = 0.5f;
    level.HandleObjects();
    EXPECT_EQ(level.pillAnim.frame, 1);
    EXPECT_EQ(level.powerAnim.frame, 1);
    EXPECT_EQ(level.portalAnim.frame, 1);
    EXPECT_NEAR(level.calmness, 0.4f, 1e-6);
    EXPECT_TRUE(level.objects.empty());
}

// The tick that pins a negative value also counts down the death timer, so the pinning costs no
// extra tick.
TEST_F(ObjectsTest, LostCalmnessIsPinnedAtZero)
{
    Fill(kLongRoom);
    level.calmness = -0.01f;
    level.HandleObjects();
    EXPECT_EQ(level.calmness, 0.0f);
    EXPECT_EQ(level.deathTimer, 199);
}

struct ExitCase {
    const char* name;
    std::vector<std::pair<float, float>> portals;  // in list order
    int exitX, exitY;
};

class NearestExit : public ObjectsTest, public ::testing::WithParamInterface<ExitCase> {};

// The player is at (3.5, 3.5), and every portal is at least two tiles away, so none is taken
// during the pass. An equally near portal must not replace an earlier one, which makes list order
// decide ties.
TEST_P(NearestExit, TracksTheNearestPortalEarlierOnTies)
{
    Fill({"#######", "#.....#", "#.....#", "#..@..#", "#.....#", "#.....#", "#######"});
    // Tile 9 lies outside this 7 by 7 map, so an exit that was left alone cannot be mistaken for a
    // tracked one.
    level.exitX = 9;
    level.exitY = 9;
    for (const auto& p : GetParam().portals)
        Add(KIND_PORTAL, p.first, p.second);
    level.HandleObjects();
    EXPECT_EQ(level.exitX, GetParam().exitX);
    EXPECT_EQ(level.exitY, GetParam().exitY);
}

// In the mixed cases (3.5, 1.5) is 2 tiles away and (5.5, 5.5) about 2.83, so the nearer one wins
// in either order. With no portal the previous exit is kept.
INSTANTIATE_TEST_SUITE_P(
    Portals, NearestExit,
    ::testing::Values(ExitCase{"TieWestFirst", {{1.5f, 3.5f}, {5.5f, 3.5f}}, 1, 3},
                      ExitCase{"TieEastFirst", {{5.5f, 3.5f}, {1.5f, 3.5f}}, 5, 3},
                      ExitCase{"NearerSecond", {{5.5f, 5.5f}, {3.5f, 1.5f}}, 3, 1},
                      ExitCase{"NearerFirst", {{3.5f, 1.5f}, {5.5f, 5.5f}}, 3, 1},
                      ExitCase{"NoPortalKeepsTheLast", {}, 9, 9}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

TEST_F(ObjectsTest, ExhaustedPlayerCannotLeaveByThePortal)
{
    Fill({"#####", "#...#", "#.@P#", "#...#", "#####"});
    WriteSetting("Level", 2);
    level.calmness = 0;
    EXPECT_FALSE(level.HandleObjects());
    EXPECT_EQ(ReadSetting("Level"), 2);
    // The exit is still tracked when calmness is 0.
    EXPECT_EQ(level.exitX, 3);
    EXPECT_EQ(level.exitY, 2);
}

// Uses map files instead of Fill, because taking a portal loads the next map by its path. A test
// writes the second file if it needs one and sets level.maps before calling Start, which loads the
// first entry.
class PortalTest : public ObjectsTest {
protected:
    void SetUp() override
    {
        first = dir.file("first.bmp");
        second = dir.file("second.pcx");
        WriteMapImage(first, {"#####", "#...#", "#.@P#", "#...#", "#####"});
        EquipLevel(level);
        rig.Listen(level);
    }
    // Loads the first map and puts the player within reach of its portal.
    void Start()
    {
        level.NextMap();
        level.playerX = 2.9f;
    }
    TempDir dir;
    std::string first, second;
};

// HandleObjects alone reports the portal but leaves the 5-wide map and the stored count as they
// were; GameTick does both steps, so two calls raise the count only from 3 to 4.
TEST_F(PortalTest, PortalCountsTheLevelAndLoadsTheNext)
{
    WriteMapImage(second, {"######", "#....#", "#.c..#", "#..@.#", "######"});
    level.maps = {first, second};
    Start();
    WriteSetting("Level", 3);
    level.playerAngle = 30;
    level.calmness = 0.5f;
    // The object pass stops at the portal, before anything else happens.
    EXPECT_TRUE(level.HandleObjects());
    EXPECT_EQ(level.width, 5);
    level.calmness = 0.5f;
    EXPECT_EQ(GameTick(level), TickResult::MapFinished);
    // On disk at once.
    EXPECT_NE(ReadTextFile(settings.path()).find("Level = 4"), std::string::npos);
    EXPECT_EQ(level.width, 6);
    EXPECT_EQ(level.height, 5);
    EXPECT_FLOAT_EQ(level.playerX, 3.5f);
    EXPECT_FLOAT_EQ(level.playerY, 3.5f);
    EXPECT_FLOAT_EQ(level.playerAngle, 0.0f);
    EXPECT_FLOAT_EQ(level.calmness, 1.0f);
    // Only the new map's pill is present, so the old portal went with the old map.
    ASSERT_EQ(level.objects.size(), 1u);
    EXPECT_EQ(level.objects.front().kind, KIND_PILL);
}

struct StoredLevelCase {
    const char* stored;
    const char* after;
};

class PortalCounting : public PortalTest, public ::testing::WithParamInterface<StoredLevelCase> {};

// An edited "Level" is read as a count of finished levels: nothing below
// 0, and nothing so big that counting one more overflows.
TEST_P(PortalCounting, EditedLevelCountsSafely)
{
    WriteMapImage(second, {"######", "#....#", "#.@..#", "######"});
    level.maps = {first, second};
    Start();
    WriteTextFile(settings.path(), std::string("[config]\nLevel = ") + GetParam().stored + "\n");
    // The file was written directly, past WriteSetting, so the settings must be opened again to
    // pick up the edited text.
    settings.Reopen();
    GameTick(level);
    ASSERT_EQ(level.width, 6) << "the portal was taken";
    // The newline in the searched text ends the number; without it "Level = 1" would also match
    // "Level = 15".
    EXPECT_NE(ReadTextFile(settings.path()).find(std::string("Level = ") + GetParam().after + "\n"),
              std::string::npos)
        << ReadTextFile(settings.path());
}

// Negative or unreadable values count as 0 and so become 1, while values at or above the largest
// int stay there. The cases go by index, since text such as "-5" is not a valid test name.
INSTANTIATE_TEST_SUITE_P(Stored, PortalCounting,
                         ::testing::Values(StoredLevelCase{"3", "4"}, StoredLevelCase{"-5", "1"},
                                           StoredLevelCase{"2147483647", "2147483647"},
                                           StoredLevelCase{"99999999999999999999", "2147483647"},
                                           StoredLevelCase{"many", "1"}));

TEST_F(PortalTest, PortalEndsTheTickAtOnce)
{
    // The next map has no start, so the player stays at (2.9, 2.5), right on
    // its pill: only a contact pass in the same tick would take it.
    WriteMapImage(second, {"######", "#....#", "#.c..#", "#....#", "######"});
    level.maps = {first, second};
    Start();
    GameTick(level);
    ASSERT_EQ(level.width, 6);
    EXPECT_EQ(Count(KIND_PILL), 1);
    // This tick takes the pill without the player having moved, which proves it was within reach
    // before and was spared only because the portal ended the tick.
    GameTick(level);
    EXPECT_EQ(Count(KIND_PILL), 0);
}

// With no map left after the first, the portal wins the game and the stored count goes back from 5
// to 0, in the file too.
TEST_F(PortalTest, LastPortalEndsTheGame)
{
    level.maps = {first};
    Start();
    WriteSetting("Level", 5);
    EXPECT_EQ(GameTick(level), TickResult::GameWon);
    EXPECT_STREQ(kCongratulation,
                 "Perhaps congratulations!  You may or may not have won the game.  "
                 "You may or may not have saved the world.  Possibly good work?");
    EXPECT_EQ(ReadSetting("Level"), 0);
    EXPECT_NE(ReadTextFile(settings.path()).find("Level = 0"), std::string::npos);
}

}  // namespace
