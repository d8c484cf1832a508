// The world's digest covers every field the rules read or write: changing
// any one of them changes the digest, and the part it belongs to.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "fixtures.h"
#include "plain_loops.h"
#include "play_rig.h"
#include "sim/digest.h"
#include "sim/fields.h"
#include "sim/level.h"

namespace {

// The print changed, and of its parts only `part`.
void ExpectOnly(const WorldPrint& before, const WorldPrint& after, int part, const char* change)
{
    EXPECT_NE(before.digest, after.digest) << change;
    // A part must differ exactly when it is the named one, so this fails both for a field its part
    // misses and for one that leaks into another part.
    for (int p = 0; p < kDigestParts; ++p)
        EXPECT_EQ(before.parts[p] != after.parts[p], p == part) << change << ": " << DigestPartName(p);
}

// Needs a variable called level in scope. Changes are not undone: each print is taken afresh, so a
// change is measured against the world the previous ones left. The change has to alter the value,
// since assigning what is already there fails the check. Its source text becomes the failure
// message.
#define EXPECT_CHANGES(part, ...)                                          \
    do {                                                                   \
        WorldPrint before = TakeWorldPrint(level);                         \
        __VA_ARGS__;                                                       \
        ExpectOnly(before, TakeWorldPrint(level), part, #__VA_ARGS__);     \
    } while (0)

// The anim has to be a part of this same level, because the macro prints the level and would
// otherwise see no change.
void ChangeEveryField(Level& level, Anim& anim, const char* name)
{
    SCOPED_TRACE(name);
    // Bound by reference so that the changes reach the anim. The names must match its fields in
    // number, so a new field stops the build here too.
    auto& [frameCount, frameDelay, countdown, frame, loaded] = anim;
    EXPECT_CHANGES(DIGEST_PROGRESS, ++frameCount);
    EXPECT_CHANGES(DIGEST_PROGRESS, ++frameDelay);
    EXPECT_CHANGES(DIGEST_PROGRESS, ++countdown);
    EXPECT_CHANGES(DIGEST_PROGRESS, ++frame);
    EXPECT_CHANGES(DIGEST_PROGRESS, loaded = !loaded);
}

TEST(WorldDigest, CoversEveryFieldOfTheWorld)
{
    TempDir dir;
    Level level;
    EquipLevel(level);
    std::string map = dir.file("map.bmp");
    WriteMapImage(map, {"#####", "#@McP", "#.vu#", "#####"});
    level.maps = {map, map};
    ASSERT_TRUE(level.NextMap());

    // Every field by name, as the digest takes them: a field added to the
    // world does not build here until it has a change below.
    WorldState& world = level;
    auto& [width, height, exitX, exitY, hasExit, tiles, objects, maps, portalAnim, pillAnim, powerAnim, monsterAnims,
           playerX, playerY, playerAngle, calmness, stressFlash, calmFlash, deathTimer, weapon, weaponTimer,
           timeToBullet, random, current, currentSet, mapLoads] = world;

    EXPECT_CHANGES(DIGEST_MAP, ++width);
    EXPECT_CHANGES(DIGEST_MAP, ++height);
    {
        auto& [type, infected, spreadTimer] = tiles[7];
        EXPECT_CHANGES(DIGEST_MAP, type = TILE_WEAK_WALL);
        EXPECT_CHANGES(DIGEST_MAP, infected = !infected);
        EXPECT_CHANGES(DIGEST_MAP, --spreadTimer);
    }
    EXPECT_CHANGES(DIGEST_MAP, tiles.push_back(Tile()));

    {
        auto& [kind, x, y, dx, dy, hits, life, delay, variant, cooldown] = objects.front();
        EXPECT_CHANGES(DIGEST_OBJECTS, kind = KIND_PILL);
        EXPECT_CHANGES(DIGEST_OBJECTS, x += 0.25f);
        EXPECT_CHANGES(DIGEST_OBJECTS, y += 0.25f);
        EXPECT_CHANGES(DIGEST_OBJECTS, dx = 0.2f);
        EXPECT_CHANGES(DIGEST_OBJECTS, dy = -0.2f);
        EXPECT_CHANGES(DIGEST_OBJECTS, --hits);
        EXPECT_CHANGES(DIGEST_OBJECTS, --life);
        EXPECT_CHANGES(DIGEST_OBJECTS, delay = 20);
        EXPECT_CHANGES(DIGEST_OBJECTS, variant = 1);
        EXPECT_CHANGES(DIGEST_OBJECTS, cooldown = 80);
    }
    EXPECT_CHANGES(DIGEST_OBJECTS, objects.reverse());
    EXPECT_CHANGES(DIGEST_OBJECTS, objects.pop_back());

    // A float changed in its last bit is a change.
    EXPECT_CHANGES(DIGEST_PLAYER, playerX = std::nextafter(playerX, 10.0f));
    EXPECT_CHANGES(DIGEST_PLAYER, playerY = std::nextafter(playerY, 10.0f));
    EXPECT_CHANGES(DIGEST_PLAYER, playerAngle += 2);
    EXPECT_CHANGES(DIGEST_PLAYER, calmness -= 0.004f);
    EXPECT_CHANGES(DIGEST_PLAYER, stressFlash = 50);
    EXPECT_CHANGES(DIGEST_PLAYER, calmFlash = 50);
    EXPECT_CHANGES(DIGEST_PLAYER, --deathTimer);
    EXPECT_CHANGES(DIGEST_PLAYER, weapon = WEAPON_TRIPLE);
    EXPECT_CHANGES(DIGEST_PLAYER, weaponTimer = 500);
    EXPECT_CHANGES(DIGEST_PLAYER, timeToBullet = 10);

    EXPECT_CHANGES(DIGEST_RANDOM, random.Next());

    EXPECT_CHANGES(DIGEST_PROGRESS, ++exitX);
    EXPECT_CHANGES(DIGEST_PROGRESS, ++exitY);
    EXPECT_CHANGES(DIGEST_PROGRESS, hasExit = !hasExit);
    EXPECT_CHANGES(DIGEST_PROGRESS, maps.back() += "x");
    EXPECT_CHANGES(DIGEST_PROGRESS, ++current);
    EXPECT_CHANGES(DIGEST_PROGRESS, currentSet = !currentSet);
    EXPECT_CHANGES(DIGEST_PROGRESS, ++mapLoads);
    ChangeEveryField(level, portalAnim, "portalAnim");
    ChangeEveryField(level, pillAnim, "pillAnim");
    ChangeEveryField(level, powerAnim, "powerAnim");
    ChangeEveryField(level, monsterAnims[1], "monsterAnims[1]");
    EXPECT_CHANGES(DIGEST_PROGRESS, monsterAnims.pop_back());
}

// The print of the older demo files takes the sensitivity the world held
// then, in the player's part, and nothing else differs.
TEST(WorldDigest, OlderPrintTakesTheSensitivityInThePlayersPart)
{
    Level level;
    EquipLevel(level);
    FillLevel(level, {"####", "#@M#", "####"});
    const WorldPrint now = TakeWorldPrint(level);
    for (int32_t sensitivity : {0, 4, 10}) {
        WorldPrint older = TakeOlderWorldPrint(level, sensitivity);
        ExpectOnly(now, older, DIGEST_PLAYER, "the older print");
        EXPECT_TRUE(older == TakeOlderWorldPrint(level, sensitivity)) << sensitivity;
        ExpectOnly(older, TakeOlderWorldPrint(level, sensitivity + 1), DIGEST_PLAYER, "another sensitivity");
    }
}

// Only the world counts: the tick's own machinery and the listeners do not.
TEST(WorldDigest, LeavesOutWhatIsNotTheWorld)
{
    Level level;
    EquipLevel(level);
    FillLevel(level, {"###", "#@#", "###"});
    const WorldPrint before = TakeWorldPrint(level);
    PlainLoops plainLoops;
    level.oracle = &plainLoops;
    PlayRig rig;
    rig.Listen(level);
    EXPECT_TRUE(TakeWorldPrint(level) == before);
}

TEST(WorldDigest, NamesTheParts)
{
    WorldPrint a, b;
    // No part differs between two fresh prints, and the text then falls back on the digest.
    EXPECT_EQ(a.Differences(b), "the digest alone");
    b.parts[DIGEST_PLAYER] = 1;
    EXPECT_EQ(a.Differences(b), "the player");
    b.parts[DIGEST_OBJECTS] = 1;
    b.parts[DIGEST_RANDOM] = 1;
    // The player was changed first but is named second, so the list does not follow the order of
    // the changes.
    EXPECT_EQ(a.Differences(b), "the objects, the player and the random numbers");
    // Padded with zeros to the 16 hex digits of a 64-bit value.
    EXPECT_EQ(DigestText(0x1234abcdULL), "000000001234abcd");
}

struct Part {
    int part;
};

// The digest takes the world through one list per struct, held to naming
// every field once as it builds: a field added to a struct and not named
// does not build, and one that is named is hashed. Here the same check on
// a struct that grew a field.
struct Small {
    int a = 0;
    float b = 0;
};
struct Grown {
    int a = 0;
    float b = 0;
    int c = 0;
};
static_assert(fields::Count<Small>() == 2 && fields::Count<Grown>() == 3, "fields counted");
static_assert(fields::NamesEveryFieldOnce<Small>(std::make_tuple(&Small::a, &Small::b)), "a whole list");
static_assert(!fields::NamesEveryFieldOnce<Grown>(std::make_tuple(&Grown::a, &Grown::b)), "the new field left out");
static_assert(!fields::NamesEveryFieldOnce<Grown>(std::make_tuple(&Grown::a, &Grown::b, &Grown::b)),
              "a field named twice in its place");
static_assert(fields::NamesEveryFieldOnce<Grown>(std::make_tuple(Part{0}, &Grown::a, &Grown::b, Part{1}, &Grown::c)),
              "marks between the fields are passed over");

TEST(FieldList, TheFieldAddedIsVisitedAndChangesWhatIsTaken)
{
    Grown grown;
    const auto list = std::make_tuple(&Grown::a, &Grown::b, &Grown::c);
    auto take = [&] {
        std::string taken;
        fields::ForEach(list, grown, [&](auto value) { taken += std::to_string(value) + " "; });
        return taken;
    };
    EXPECT_EQ(take(), "0 0.000000 0 ");
    grown.c = 7;
    EXPECT_EQ(take(), "0 0.000000 7 ");
}

}  // namespace
