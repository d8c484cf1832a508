// A whole level played from the keyboard, headless: the player shoots
// through a breakable wall, relaxes the chaser behind it and walks to the
// portal, with the virus spreading meanwhile from the same random numbers.
#include <cstdlib>
#include <gtest/gtest.h>

#include "fixtures.h"
#include "platform/settings.h"
#include "play_rig.h"
#include "sim/level.h"

namespace {

const std::vector<std::string> kFirstMap = {
    "#######",
    "#..@..#",
    "#.....#",
    "#%%%%%#",
    "#.....#",
    "#..M..#",
    "#.....#",
    "#v.P..#",
    "#######",
};

const std::vector<std::string> kSecondMap = {
    "#####",
    "#.@.#",
    "#.c.#",
    "#####",
};

struct Outcome {
    int portalTick = -1;  // tick in which the next map was loaded
    int wallBrokenTick = -1;
    int monsterGoneTick = -1;
    float calmnessBeforePortal = 0;
    int hitSounds = 0;
    int wallSounds = 0;
    int width = 0, height = 0;
    std::vector<int> kindsAfter;
};

// The main loop's tick: virus, objects (with contacts), then input. Space
// is held until tick 60; then W walks the player down to the portal.
Outcome Play(unsigned seed, const std::string& first, const std::string& second)
{
    PlayRig rig;
    Level level;
    EquipLevel(level);
    rig.Listen(level);
    level.maps = {first, second};
    level.NextMap();
    level.random.Seed(seed);

    Outcome out;
    rig.Hold(KEY_SPACE);
    const int kGap = level.toData(3, 3);
    for (int tick = 1; tick <= 400 && out.portalTick < 0; ++tick) {
        if (tick == 60) {
            rig.Hold(KEY_SPACE, false);
            rig.Hold(KEY_W);
        }
        float calmness = level.calmness;
        if (GameTick(level, rig.Input()) == TickResult::MapFinished) {
            out.portalTick = tick;
            out.calmnessBeforePortal = calmness;
            break;
        }
        if (out.wallBrokenTick < 0 && level.tiles[kGap].type == TILE_FLOOR)
            out.wallBrokenTick = tick;
        bool monster = false;
        for (const Object& o : level.objects)
            monster |= o.kind == KIND_MONSTER;
        if (out.monsterGoneTick < 0 && !monster)
            out.monsterGoneTick = tick;
    }
    out.hitSounds = rig.Played(rig.assets.hitSample);
    out.wallSounds = rig.Played(rig.assets.hit2Sample);
    out.width = level.width;
    out.height = level.height;
    for (const Object& o : level.objects)
        out.kindsAfter.push_back(o.kind);
    return out;
}

TEST(Playthrough, ShootThroughRelaxTheChaserAndLeave)
{
    ScopedSettings settings;
    TempDir dir;
    std::string first = dir.file("first.bmp"), second = dir.file("second.tga");
    WriteMapImage(first, kFirstMap);
    WriteMapImage(second, kSecondMap);

    Outcome out = Play(12345, first, second);
    ASSERT_GT(out.portalTick, 0) << "never reached the portal";
    EXPECT_GT(out.wallBrokenTick, 0);
    EXPECT_GT(out.monsterGoneTick, out.wallBrokenTick);
    EXPECT_LT(out.monsterGoneTick, 60) << "the chaser should be gone before the walk";
    EXPECT_GT(out.portalTick, 60);
    // Two bursts for the chaser; the first burst broke the wall, the rest
    // hit the far wall or ran out.
    EXPECT_EQ(out.hitSounds, 2);
    EXPECT_GE(out.wallSounds, 1);
    EXPECT_GT(out.calmnessBeforePortal, 0.0f);
    EXPECT_EQ(ReadSetting("Level"), 1);
    EXPECT_EQ(out.width, 5);
    EXPECT_EQ(out.height, 4);
    EXPECT_EQ(out.kindsAfter, (std::vector<int>{KIND_PILL}));

    // The same seed and the same keys play the same game.
    WriteSetting("Level", 0);
    Outcome again = Play(12345, first, second);
    EXPECT_EQ(again.portalTick, out.portalTick);
    EXPECT_EQ(again.wallBrokenTick, out.wallBrokenTick);
    EXPECT_EQ(again.monsterGoneTick, out.monsterGoneTick);
    EXPECT_EQ(again.calmnessBeforePortal, out.calmnessBeforePortal);
}

}  // namespace
