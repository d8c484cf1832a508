#include <gtest/gtest.h>

#include "plain_loops.h"
#include "fixtures.h"
#include "platform/settings.h"
#include "play_rig.h"
#include "sim/level.h"

namespace {

// Player at (2.5, 2.5) on open floor.
const std::vector<std::string> kRoom = {
    "######", "#....#", "#.@..#", "#....#", "#....#", "######",
};

class ContactsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillLevel(level, kRoom);
        EquipLevel(level);
        rig.Listen(level);
    }
    Object& Add(int kind, float x, float y, int hits = 2)
    {
        Object o;
        o.kind = kind;
        o.x = x;
        o.y = y;
        o.hits = hits;
        level.objects.push_back(o);
        return level.objects.back();
    }
    std::vector<int> Kinds() const
    {
        std::vector<int> kinds;
        for (const Object& o : level.objects)
            kinds.push_back(o.kind);
        return kinds;
    }

    ScopedSettings settings;
    PlayRig rig;
    Level level;
};

struct PickupCase {
    const char* name;
    int kind;
    int frame;  // of the pill or power-up animation
    float calmness;
    // Expected afterwards.
    float calmnessAfter;
    int weapon, weaponTimer, calmFlash, stressFlash;
    bool taken;
};

class Pickup : public ContactsTest, public ::testing::WithParamInterface<PickupCase> {};

TEST_P(Pickup, DecidedByTheFrameShown)
{
    const PickupCase& c = GetParam();
    level.pillAnim.frameCount = 3;
    level.powerAnim.frameCount = 3;
    level.pillAnim.frame = c.frame;
    level.powerAnim.frame = c.frame;
    level.calmness = c.calmness;
    Add(c.kind, 2.9f, 2.1f);  // 0.4 off on both axes: touching
    level.HandleContacts();
    EXPECT_NEAR(level.calmness, c.calmnessAfter, 1e-6);
    EXPECT_EQ(level.weapon, c.weapon);
    EXPECT_EQ(level.weaponTimer, c.weaponTimer);
    EXPECT_EQ(level.calmFlash, c.calmFlash);
    EXPECT_EQ(level.stressFlash, c.stressFlash);
    EXPECT_EQ(level.objects.empty(), c.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Pickup,
    ::testing::Values(
        PickupCase{"ChillPillCapped", KIND_PILL, 0, 0.9f, 1.0f, 1, 0, 50, 0, true},
        PickupCase{"ChillPill", KIND_PILL, 0, 0.5f, 0.75f, 1, 0, 50, 0, true},
        PickupCase{"PanicPill", KIND_PILL, 1, 0.5f, 0.4f, 1, 0, 0, 50, true},
        PickupCase{"PanicPillFloored", KIND_PILL, 1, 0.05f, 0.0f, 1, 0, 0, 50, true},
        PickupCase{"PanicPillLaterFrame", KIND_PILL, 2, 0.5f, 0.4f, 1, 0, 0, 50, true},
        PickupCase{"PillLeftWhenExhausted", KIND_PILL, 0, 0.0f, 0.0f, 1, 0, 0, 0, false},
        PickupCase{"BadPowerUp", KIND_POWERUP, 0, 0.5f, 0.5f, 0, 500, 0, 50, true},
        PickupCase{"GoodPowerUp", KIND_POWERUP, 1, 0.5f, 0.5f, 2, 500, 50, 0, true},
        PickupCase{"ThirdFramePowerUpVanishes", KIND_POWERUP, 2, 0.5f, 0.5f, 1, 0, 0, 0, true},
        PickupCase{"PowerUpLeftWhenExhausted", KIND_POWERUP, 1, 0.0f, 0.0f, 1, 0, 0, 0, false},
        PickupCase{"Shot", KIND_SHOT, 0, 0.5f, 0.4f, 1, 0, 0, 50, true},
        PickupCase{"ShotFloored", KIND_SHOT, 0, 0.05f, 0.0f, 1, 0, 0, 50, true},
        PickupCase{"ShotLeftWhenExhausted", KIND_SHOT, 0, 0.0f, 0.0f, 1, 0, 0, 0, false},
        PickupCase{"MonsterHurtsAndStays", KIND_MONSTER, 0, 0.5f, 0.494f, 1, 0, 0, 50, false},
        PickupCase{"MonsterHurtsBelowZero", KIND_MONSTER, 0, 0.0f, -0.006f, 1, 0, 0, 50, false},
        PickupCase{"BurstNothing", KIND_BURST, 0, 0.5f, 0.5f, 1, 0, 0, 0, false},
        PickupCase{"PortalNothing", KIND_PORTAL, 0, 0.5f, 0.5f, 1, 0, 0, 0, false}),
    [](const ::testing::TestParamInfo<PickupCase>& info) { return std::string(info.param.name); });

TEST_F(ContactsTest, ContactIsStrictlyUnderHalfATile)
{
    Add(KIND_PILL, 3.0f, 2.5f);   // 0.5 off in x
    Add(KIND_PILL, 2.5f, 2.0f);   // 0.5 off in y
    Add(KIND_PILL, 2.99f, 2.01f);  // just inside
    level.HandleContacts();
    EXPECT_EQ(level.objects.size(), 2u);
}

TEST_F(ContactsTest, EarlierContactsDecideWhetherLaterPickupsAreTaken)
{
    // The panic pill empties the calmness, so the chill pill after it stays.
    level.pillAnim.frame = 1;
    level.calmness = 0.05f;
    Add(KIND_PILL, 2.5f, 2.5f);
    Add(KIND_POWERUP, 2.6f, 2.5f);
    level.HandleContacts();
    EXPECT_EQ(level.calmness, 0.0f);
    EXPECT_EQ(Kinds(), (std::vector<int>{KIND_POWERUP}));
}

TEST_F(ContactsTest, EachMonsterInContactDrainsEveryTick)
{
    const struct {
        int monsters;
        float lost;
    } cases[] = {{1, 0.06f}, {2, 0.12f}};
    for (const auto& c : cases) {
        level.objects.clear();
        level.calmness = 1.0f;
        for (int i = 0; i < c.monsters; ++i)
            Add(KIND_MONSTER, 2.5f + 0.4f * i, 2.9f);
        for (int tick = 0; tick < 10; ++tick)
            level.HandleContacts();
        EXPECT_NEAR(level.calmness, 1.0f - c.lost, 1e-5) << c.monsters << " monsters";
        EXPECT_EQ(static_cast<int>(level.objects.size()), c.monsters);
    }
}

// What the rules tell a listener of the harms, for the picture's cues:
// which harm and from where, once per tick of it; pickups tell nothing.
struct Told : WorldEvents {
    void Harmed(const Level&, Harm harm, float x, float y) override { harms.push_back({harm, x, y}); }
    struct One {
        Harm harm;
        float x, y;
    };
    std::vector<One> harms;
};

TEST_F(ContactsTest, TellsWhatHarmedThePlayerAndFromWhere)
{
    Told told;
    level.events = &told;
    const struct {
        const char* what;
        int kind;
        float x, y, dx;
        bool virus;
        size_t count;
        Harm harm;
        float fromX, fromY;
    } cases[] = {
        {"a soul's touch, from the soul", KIND_MONSTER, 2.5f, 2.9f, 0, false, 1, Harm::Touch, 2.5f, 2.9f},
        // A shot flying west is met from the east, ten of its steps back.
        {"a shot, from where it flew in", KIND_SHOT, 2.6f, 2.5f, -0.1f, false, 1, Harm::Shot, 3.6f, 2.5f},
        {"green floor, underfoot", -1, 0, 0, 0, true, 1, Harm::Virus, 2.5f, 2.5f},
        {"a pill", KIND_PILL, 2.5f, 2.5f, 0, false, 0, Harm::Touch, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        level.objects.clear();
        level.calmness = 1.0f;
        level.tiles[level.toData(2, 2)].infected = c.virus;
        told.harms.clear();
        if (c.kind >= 0) {
            Object& o = Add(c.kind, c.x, c.y);
            o.dx = c.dx;
        }
        if (c.virus)
            level.HandleObjects();
        else
            level.HandleContacts();
        ASSERT_EQ(told.harms.size(), c.count);
        if (c.count) {
            EXPECT_EQ(told.harms[0].harm, c.harm);
            EXPECT_NEAR(told.harms[0].x, c.fromX, 1e-4);
            EXPECT_NEAR(told.harms[0].y, c.fromY, 1e-4);
        }
    }
    level.events = nullptr;
}

// Hits: all objects stand together at (4.5, 4.5), away from the player.
struct HitCase {
    const char* name;
    std::vector<int> kinds;  // list order
    int monsterHits;         // hit points of every monster at the start
    std::vector<int> kindsAfter;
    std::vector<int> hitsAfter;  // of the monsters left, in list order
    std::vector<int> delayAfter;
    int sounds;
};

class Hits : public ContactsTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(Hits, BurstsMeetMonstersInListOrder)
{
    const HitCase& c = GetParam();
    WriteSetting("sound", 10);
    for (int kind : c.kinds)
        Add(kind, 4.5f, 4.5f, c.monsterHits);
    level.HandleContacts();
    EXPECT_EQ(Kinds(), c.kindsAfter);
    std::vector<int> hits, delays;
    for (const Object& o : level.objects) {
        if (o.kind == KIND_MONSTER) {
            hits.push_back(o.hits);
            delays.push_back(o.delay);
        }
    }
    EXPECT_EQ(hits, c.hitsAfter);
    EXPECT_EQ(delays, c.delayAfter);
    EXPECT_EQ(rig.Played(rig.assets.hitSample), c.sounds);
    EXPECT_EQ(static_cast<int>(rig.Effects().size()), c.sounds);
    for (const PlayedEffect& e : rig.Effects())
        EXPECT_EQ(e.volume, 255);  // the top of the slider, clamped
    // A caption for each soul relieved, none without.
    EXPECT_EQ(rig.cues.heard, c.sounds ? Cues::Heard::SoulHit : Cues::Heard::Nothing);
}

const int M = KIND_MONSTER;
const int B = KIND_BURST;
const int S = KIND_SHOT;
const int C = KIND_PILL;

INSTANTIATE_TEST_SUITE_P(
    Order, Hits,
    ::testing::Values(
        HitCase{"ChaserStunned", {M, B}, 2, {M}, {1}, {20}, 1},
        HitCase{"ChaserKilled", {M, B}, 1, {}, {}, {}, 1},
        HitCase{"BurstFirstStuns", {B, M}, 2, {M}, {1}, {20}, 1},
        HitCase{"BurstFirstKills", {B, M}, 1, {}, {}, {}, 1},
        HitCase{"ShooterTakesTwoBursts", {M, B, B}, 4, {M}, {2}, {20}, 2},
        // The first burst goes, then the monster, visited next, meets the
        // second.
        HitCase{"BurstsOnBothSides", {B, M, B}, 4, {M}, {2}, {20}, 2},
        // Dies at the second burst; the third has nothing left to hit.
        HitCase{"ThirdBurstSurvives", {M, B, B, B}, 2, {B}, {}, {}, 2},
        HitCase{"ShotsNeverHurtMonsters", {M, S, S}, 2, {M, S, S}, {2}, {0}, 0},
        HitCase{"BurstsPassThroughOthers", {B, S, C, B}, 2, {B, S, C, B}, {}, {}, 0},
        // After a kill the pass goes on with what followed the monster.
        HitCase{"KillThenNextPair", {M, B, M, B}, 1, {}, {}, {}, 2},
        HitCase{"OneBurstTwoMonsters", {M, M, B}, 2, {M, M}, {1, 2}, {20, 0}, 1}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

TEST_F(ContactsTest, BurstsHitOnlyWithinHalfATile)
{
    Add(KIND_MONSTER, 4.0f, 4.0f);
    Add(KIND_BURST, 4.5f, 4.0f);  // 0.5 off: a miss
    Add(KIND_BURST, 4.0f, 3.6f);  // a hit
    level.HandleContacts();
    EXPECT_EQ(Kinds(), (std::vector<int>{KIND_MONSTER, KIND_BURST}));
    EXPECT_EQ(level.objects.back().x, 4.5f);
}

TEST_F(ContactsTest, StunnedMonsterStillTouchesThePlayer)
{
    // A monster stopped 0.4 away on one axis and closer on the other hurts.
    Add(KIND_MONSTER, 2.9f, 2.7f);
    level.calmness = 1.0f;
    level.HandleContacts();
    EXPECT_NEAR(level.calmness, 0.994f, 1e-6);
    EXPECT_EQ(level.stressFlash, 50);
}

// Crowds of monsters, bursts, shots, pills and power-ups on a quarter-tile
// grid around the player, so that many stand exactly half a tile apart,
// with hit points that run out at once, never, or after a few hits: the
// grid of the contact pass leaves the same list, the same player and the
// same number of hit sounds as comparing every object with every later one.
TEST_F(ContactsTest, GridMeetsThePairsTheScanMeets)
{
    int differences = 0, hits = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        srand(seed);
        std::vector<Object> crowd;
        int count = 2 + rand() % 24;
        for (int i = 0; i < count; ++i) {
            Object o;
            o.kind = "0001111245"[rand() % 10] - '0';
            o.x = 1.0f + (rand() % 13) * 0.25f;
            o.y = 1.0f + (rand() % 13) * 0.25f;
            o.hits = rand() % 5 - 1;
            crowd.push_back(o);
        }
        float calmness = (rand() % 3) * 0.5f;
        level.pillAnim.frame = rand() % 2;
        level.powerAnim.frame = rand() % 3;

        auto run = [&](bool byScan, size_t& sounds) {
            level.objects.assign(crowd.begin(), crowd.end());
            level.calmness = calmness;
            level.stressFlash = level.calmFlash = level.weaponTimer = 0;
            level.weapon = WEAPON_SINGLE;
            PlainLoops plainLoops;
            level.oracle = byScan ? &plainLoops : nullptr;
            size_t before = rig.Effects().size();
            level.HandleContacts();
            sounds = rig.Effects().size() - before;
            std::vector<float> state = {level.calmness, float(level.stressFlash), float(level.calmFlash),
                                        float(level.weapon), float(level.weaponTimer)};
            for (const Object& o : level.objects)
                state.insert(state.end(), {float(o.kind), o.x, o.y, float(o.hits), float(o.delay)});
            return state;
        };
        size_t scanSounds = 0, gridSounds = 0;
        std::vector<float> byScan = run(true, scanSounds);
        std::vector<float> byGrid = run(false, gridSounds);
        differences += byScan != byGrid || scanSounds != gridSounds;
        hits += static_cast<int>(scanSounds);
    }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(hits, 300);
}

}  // namespace
