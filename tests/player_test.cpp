/*
 * Checks what one tick of input does to the player: steps, turns, shots, the wobble of lost
 * calmness and the restart after a breakdown. Tests hold keys or move the mouse on a PlayRig,
 * whose Input() makes the tick's record, and pass that to the level's HandleInput, or to RunTick
 * where a restart is wanted. They then read the level's fields and its object list. The fixture
 * gives each test a fresh level with the player at (3.5, 3.5), heading 0, and a fixed seed. Held
 * keys stay held from tick to tick, so loops press them once.
 */
#include <allegro.h>
#include <cmath>
#include <cstdlib>
#include <climits>
#include <gtest/gtest.h>

#include "demo/demo.h"
#include "fixtures.h"
#include "platform/mapfiles.h"
#include "platform/settings.h"
#include "play_rig.h"
#include "sim/level.h"

namespace {

// Open floor with the player in the middle, far from every wall.
const std::vector<std::string> kOpenRoom = {
    "#######",
    "#.....#",
    "#.....#",
    "#..@..#",
    "#.....#",
    "#.....#",
    "#######",
};

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillLevel(level, kOpenRoom);
        level.random.Seed(1);
    }
    // Counts the bursts now in the list, not the shots fired. The comparison adds 1 for a burst
    // and 0 for anything else.
    int Bursts() const
    {
        int n = 0;
        for (const Object& o : level.objects)
            n += o.kind == KIND_BURST;
        return n;
    }

    // Declared first, so the settings are set up before the rig and the level and put back after
    // both are gone.
    ScopedSettings settings;
    PlayRig rig;
    Level level;
};

struct MoveCase {
    const char* name;
    std::vector<int> keys;
    // Expected change of position after one tick, in map units: a tile is 1 wide, so 0.1 is a
    // tenth of a tile.
    float dx, dy;
};

// PlayerTest already brings the test base class, so the parameter is added through
// WithParamInterface; TestWithParam would bring that base a second time.
class Movement : public PlayerTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Movement, StepsAlongTheHeadingVectors)
{
    for (int k : GetParam().keys)
        rig.Hold(k);
    level.HandleInput(rig.Input());
    EXPECT_FLOAT_EQ(level.playerX, 3.5f + GetParam().dx);
    EXPECT_FLOAT_EQ(level.playerY, 3.5f + GetParam().dy);
    // A step must not turn the player. The wobble cannot disturb this, as its jolt is 0 at full
    // calmness.
    EXPECT_FLOAT_EQ(level.playerAngle, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    HeadingZero, Movement,
    ::testing::Values(MoveCase{"W", {KEY_W}, 0, 0.1f}, MoveCase{"Up", {KEY_UP}, 0, 0.1f},
                      MoveCase{"S", {KEY_S}, 0, -0.1f}, MoveCase{"Down", {KEY_DOWN}, 0, -0.1f},
                      MoveCase{"A", {KEY_A}, 0.1f, 0}, MoveCase{"D", {KEY_D}, -0.1f, 0},
                      MoveCase{"WandA", {KEY_W, KEY_A}, 0.1f, 0.1f},
                      MoveCase{"WandS", {KEY_W, KEY_S}, 0, 0}, MoveCase{"WandUp", {KEY_W, KEY_UP}, 0, 0.1f},
                      MoveCase{"None", {}, 0, 0}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, ForwardFollowsTheHeading)
{
    // At 90 degrees forward is (-1, 0): the view turned toward decreasing x.
    level.playerAngle = 90;
    rig.Hold(KEY_W);
    level.HandleInput(rig.Input());
    // A tolerance is needed because the sine and cosine of 90 degrees are not exact in floating
    // point.
    EXPECT_NEAR(level.playerX, 3.4f, 1e-6);
    EXPECT_NEAR(level.playerY, 3.5f, 1e-6);
}

struct TurnCase {
    std::vector<int> keys;
    int ticks;
    float degrees;
};

class KeyTurning : public PlayerTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(KeyTurning, TwoDegreesPerTick)
{
    for (int k : GetParam().keys)
        rig.Hold(k);
    for (int i = 0; i < GetParam().ticks; ++i)
        level.HandleInput(rig.Input());
    EXPECT_FLOAT_EQ(level.playerAngle, GetParam().degrees);
}

// 45 ticks of 2 degrees make 90. Turning left ends at -90, not 270: the heading is not wrapped
// into 0 to 360 here.
INSTANTIATE_TEST_SUITE_P(Arrows, KeyTurning,
                         ::testing::Values(TurnCase{{KEY_RIGHT}, 45, 90}, TurnCase{{KEY_LEFT}, 45, -90},
                                           TurnCase{{KEY_RIGHT, KEY_LEFT}, 45, 0}));

// The expected turn is mickeys * (sensitivity + 1) / 11 degrees: sensitivity 4 and 3 mickeys give
// 3 * 5 / 11, about 1.36. The added 1 keeps the mouse working at sensitivity 0.
struct MouseCase {
    int sensitivity;
    int mickeys;
    float degrees;
};

class MouseTurning : public PlayerTest, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(MouseTurning, SensitivityScalesTheMickeys)
{
    // The game makes the tick's input with the setting as the options
    // slider keeps it.
    WriteSetting("Sensitivity", GetParam().sensitivity);
    rig.sensitivity = ReadSetting("Sensitivity");
    rig.MoveMouse(GetParam().mickeys);
    level.HandleInput(rig.Input());
    EXPECT_FLOAT_EQ(level.playerAngle, GetParam().degrees);
}

// At sensitivity 10 the factor 11 cancels the divisor, so the turn equals the mickeys. For INT_MAX
// mickeys the product would pass the range of an int and is held at INT_MAX before the division,
// which gives about 195 million degrees.
INSTANTIATE_TEST_SUITE_P(Mickeys, MouseTurning,
                         ::testing::Values(MouseCase{0, 11, 1}, MouseCase{10, 11, 11}, MouseCase{0, -22, -2},
                                           MouseCase{4, 3, 15.0f / 11.0f},
                                           // An edited file: the slider's range is the range used,
                                           // so a huge value cannot overflow and a negative one
                                           // cannot turn the mouse round.
                                           MouseCase{INT_MAX, 11, 11}, MouseCase{-3, 11, 1},
                                           // The most a demo may hold: the whole product.
                                           MouseCase{10, kDemoMaxMickeys, kDemoMaxMickeys},
                                           MouseCase{10, -kDemoMaxMickeys, -kDemoMaxMickeys},
                                           // Beyond any pointer: the turn holds at what
                                           // it can hold, never wrapped round.
                                           MouseCase{10, INT_MAX, static_cast<float>(INT_MAX) / 11},
                                           MouseCase{10, INT_MIN, static_cast<float>(INT_MIN) / 11}));

TEST_F(PlayerTest, ReadsOnlyItsTickInput)
{
    // Allegro's own key and mouse state no longer reach the rules: only the
    // record handed in does.
    key[KEY_W] = 1;
    key[KEY_RIGHT] = 1;
    mouse_b = 1;
    // A held trigger fires in the second tick of a fresh level, so three ticks are enough to show
    // a shot if mouse_b still counted.
    for (int i = 0; i < 3; ++i)
        level.HandleInput(TickInput());
    // These are Allegro's globals and outlive the test, so they are put back by hand.
    key[KEY_W] = 0;
    key[KEY_RIGHT] = 0;
    mouse_b = 0;
    EXPECT_FLOAT_EQ(level.playerX, 3.5f);
    EXPECT_FLOAT_EQ(level.playerY, 3.5f);
    EXPECT_FLOAT_EQ(level.playerAngle, 0.0f);
    EXPECT_EQ(Bursts(), 0);
}

TEST_F(PlayerTest, WobbleDrawsEveryTickAndScalesWithStress)
{
    // For many seeds: one draw always, a second one when the first gives
    // 1 modulo 8, and a jolt scaled by the square of the lost calmness.
    const float kCalmness[] = {0.0f, 0.5f, 1.0f};
    int wobbled = 0;
    for (float calmness : kCalmness) {
        for (unsigned seed = 1; seed <= 200; ++seed) {
            // A second generator with the level's seed foretells the draws, so the expected jolt
            // is worked out apart from the level.
            Random draws(seed);
            int r1 = draws.Next();
            float expected = 0;
            if (r1 % 8 == 1) {
                float stress = 1.0f - calmness;
                // The draw gives -50 to 50, so the jolt reaches 5 degrees at calmness 0. At
                // calmness 0.5 the stress squared is 0.25, and a draw of 30 turns the player by
                // 0.75.
                expected = (draws.Next() % 101 - 50) * stress * stress * 0.1f;
                wobbled += expected != 0;
            }
            // The number after those the tick should use. If the level drew once too often or too
            // seldom, its own next number would differ from this one.
            int next = draws.Next();

            level.random.Seed(seed);
            // The jolt is added to the heading, so it has to start from 0 for each seed.
            level.playerAngle = 0;
            level.calmness = calmness;
            level.HandleInput(rig.Input());
            ASSERT_FLOAT_EQ(level.playerAngle, expected) << "seed " << seed << " calmness " << calmness;
            ASSERT_EQ(level.random.Next(), next) << "seed " << seed << ": wrong number of draws";
        }
    }
    // Guards against a loop that passes because no seed gave a jolt.
    EXPECT_GT(wobbled, 0);
}

TEST_F(PlayerTest, HeldFireShootsEveryTwelveTicksFromTheSecond)
{
    std::vector<int> fired;
    rig.Hold(KEY_SPACE);
    for (int tick = 1; tick <= 30; ++tick) {
        int before = Bursts();
        level.HandleInput(rig.Input());
        if (Bursts() > before)
            fired.push_back(tick);
    }
    // The ticks fit a cooldown that starts at 0, fires when found below 0 and stands at 10 after a
    // shot: eleven ticks bring 10 down to -1, and the twelfth fires. A fourth shot would come in
    // tick 38.
    EXPECT_EQ(fired, (std::vector<int>{2, 14, 26}));
}

TEST_F(PlayerTest, LeftMouseButtonFiresToo)
{
    rig.HoldFireButton();
    level.HandleInput(rig.Input());
    // The first tick just brings the fresh cooldown below 0; the shot comes in this one.
    level.HandleInput(rig.Input());
    EXPECT_EQ(Bursts(), 1);
}

TEST_F(PlayerTest, ReleasedFireLeavesTheNextPressReady)
{
    // With nothing held the cooldown runs on below 0, so a press long after
    // the last shot fires at once.
    for (int i = 0; i < 20; ++i)
        level.HandleInput(rig.Input());
    EXPECT_LT(level.timeToBullet, 0);
    rig.Hold(KEY_SPACE);
    level.HandleInput(rig.Input());
    EXPECT_EQ(Bursts(), 1);
    EXPECT_EQ(level.timeToBullet, 10);
}

TEST_F(PlayerTest, BurstStartsInFrontWithItsOwnFields)
{
    level.playerX = 2.5f;
    level.playerY = 2.5f;
    // Below 0 means ready, so the shot comes in the first tick.
    level.timeToBullet = -1;
    rig.Hold(KEY_SPACE);
    level.HandleInput(rig.Input());
    // Fatal on purpose: back() on an empty list is undefined.
    ASSERT_EQ(level.objects.size(), 1u);
    const Object& b = level.objects.back();
    EXPECT_EQ(b.kind, KIND_BURST);
    EXPECT_FLOAT_EQ(b.x, 2.5f);
    // The burst starts 0.1 ahead of the player along the heading, here +y, and moves 0.2 a tick.
    EXPECT_FLOAT_EQ(b.y, 2.6f);
    EXPECT_FLOAT_EQ(b.dx, 0.0f);
    EXPECT_FLOAT_EQ(b.dy, 0.2f);
    EXPECT_EQ(b.hits, 2);
    EXPECT_EQ(b.life, 20);
    EXPECT_EQ(b.delay, 0);
    EXPECT_EQ(b.variant, 0);
    EXPECT_EQ(b.cooldown, 0);
}

TEST_F(PlayerTest, BurstLeavesFromThePositionAfterTheStep)
{
    level.timeToBullet = -1;
    rig.Hold(KEY_SPACE);
    rig.Hold(KEY_A);
    level.HandleInput(rig.Input());
    ASSERT_EQ(Bursts(), 1);
    // The step along A took x from 3.5 to 3.6; a burst made before it would have x 3.5. The 3.6 in
    // y is the lead in front of the player, not a step.
    EXPECT_FLOAT_EQ(level.objects.back().x, 3.6f);
    EXPECT_FLOAT_EQ(level.objects.back().y, 3.6f);
}

TEST_F(PlayerTest, TripleBurstFansOutFromOnePlace)
{
    level.weapon = 2;
    level.timeToBullet = -1;
    rig.Hold(KEY_SPACE);
    level.HandleInput(rig.Input());
    ASSERT_EQ(Bursts(), 3);
    // In the order the bursts join the list: straight ahead first, then the two sides. The
    // sideways part is added without shortening the forward 0.2.
    const float kVelocities[3][2] = {{0, 0.2f}, {-0.05f, 0.2f}, {0.05f, 0.2f}};
    int i = 0;
    for (const Object& b : level.objects) {
        EXPECT_FLOAT_EQ(b.x, 3.5f);
        EXPECT_FLOAT_EQ(b.y, 3.6f);
        EXPECT_FLOAT_EQ(b.dx, kVelocities[i][0]) << "burst " << i;
        EXPECT_FLOAT_EQ(b.dy, kVelocities[i][1]) << "burst " << i;
        ++i;
    }
}

TEST_F(PlayerTest, BadPowerUpStopsFiringAndTheCooldown)
{
    level.weapon = 0;
    level.timeToBullet = 4;
    rig.Hold(KEY_SPACE);
    // Were the cooldown running, it would pass from 4 to below 0 and fire well within 30 ticks.
    for (int i = 0; i < 30; ++i)
        level.HandleInput(rig.Input());
    EXPECT_EQ(Bursts(), 0);
    EXPECT_EQ(level.timeToBullet, 4);
}

TEST_F(PlayerTest, WallStopsTheStep)
{
    // Backed against the west wall: D moves toward it and is undone.
    level.playerX = 1.45f;
    rig.Hold(KEY_D);
    level.HandleInput(rig.Input());
    // The step would end at 1.35, still clear of the wall tile, which ends at 1: the player is
    // kept at a distance from walls, not merely out of them.
    EXPECT_FLOAT_EQ(level.playerX, 1.45f);
    EXPECT_FLOAT_EQ(level.playerY, 3.5f);
}

TEST_F(PlayerTest, RestartAfterBreakdownKeepsThisTicksInput)
{
    TempDir dir;
    std::string map = dir.file("room.bmp");
    WriteMapImage(map, {
                           "#####",
                           "#...#",
                           "#.@.#",
                           "#...#",
                           "#####",
                       });
    level.maps = {map};
    // NextMap loads through this reader, so it has to be set first.
    level.mapReader = &SharedMapFiles();
    level.NextMap();
    // Away from the map's start at 2.5, so that the reload shows in the position.
    level.playerX = 1.5f;
    level.objects.push_back(Object());  // gone with the reload
    level.calmness = 0;
    level.deathTimer = 0;
    level.weapon = 2;
    rig.Hold(KEY_W);
    Progression inOrder;
    // RunTick, because the restart is decided there. It needs calmness used up and the countdown
    // at 0, both set above.
    EXPECT_EQ(level.RunTick(rig.Input(), inOrder), TickResult::Retried);
    EXPECT_EQ(level.deathTimer, 200);
    EXPECT_FLOAT_EQ(level.calmness, 1.0f);
    EXPECT_EQ(level.weapon, 1);
    EXPECT_TRUE(level.objects.empty());
    EXPECT_FLOAT_EQ(level.playerX, 2.5f);
    // The reload puts the player at 2.5, and W from the same tick then adds 0.1: the input is
    // applied to the new map, not lost with the old one.
    EXPECT_FLOAT_EQ(level.playerY, 2.6f);
}

TEST_F(PlayerTest, NoRestartWhileTheCountdownRuns)
{
    // No map list: a reload here would throw.
    level.calmness = 0;
    level.deathTimer = 1;
    EXPECT_NO_THROW(level.HandleInput(rig.Input()));
    // HandleInput leaves the countdown alone as well; it neither restarts the map nor counts down.
    EXPECT_EQ(level.deathTimer, 1);
    EXPECT_FLOAT_EQ(level.calmness, 0.0f);
}

}  // namespace
