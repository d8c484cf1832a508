// Thousands of ticks on generated stress maps, with a fixed seed, input
// that keeps changing, and a frame prepared after every tick as the game
// does. The world's digest and the sequence of sound effects are taken at
// checkpoints and compared with figures recorded from the plain loops that
// visit every object and every tile (the tick as it was before it got its
// buckets, its countdowns in memory order and its early-ending sight walk,
// built from the commit that added this test). Any change in a result, a
// random draw, the order of visits or of hits shows. The figures were taken
// with the digest of the first demo files, which is kept for them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plain_loops.h"
#include "demo/demo.h"
#include "fixtures.h"
#include "play_rig.h"
#include "sim/digest.h"
#include "sim/input.h"
#include "sim/level.h"
#include "stress_map.h"

namespace {

// The player's input as a made-up session: buttons held for a while, then
// another set, and the mouse now and then. Its own generator, so the
// world's stays the game's.
class SessionInput {
public:
    explicit SessionInput(uint32_t seed) : state_(seed) {}
    TickInput Next()
    {
        if (hold_-- <= 0) {
            hold_ = 4 + static_cast<int>(Draw() % 40);
            keys_ = static_cast<uint16_t>(Draw() & kFirstDemoAllKeys);
            // Mostly firing, as a player under pressure does.
            if (Draw() % 4)
                keys_ |= FIRST_DEMO_SPACE;
        }
        TickInput input;
        // Drawn as keys, as when the figures were recorded.
        input.actions = ActionsOfFirstDemoKeys(keys_);
        if (Draw() % 8 == 0)
            input.turn = MouseTurn(0, static_cast<int32_t>(Draw() % 81) - 40);
        return input;
    }

private:
    uint32_t Draw()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    uint32_t state_;
    int hold_ = 0;
    uint16_t keys_ = 0;
};

// FNV-1a over the effects played so far: which sample, in order.
uint64_t EffectsDigest(const PlayRig& rig)
{
    uint64_t h = 0xcbf29ce484222325ULL;
    for (const PlayedEffect& e : rig.Effects()) {
        h ^= e.sample == rig.assets.hitSample ? 1u : e.sample == rig.assets.hit2Sample ? 2u : 3u;
        h *= 0x100000001b3ULL;
    }
    return h;
}

struct Checkpoint {
    int tick;
    const char* world;
    const char* effects;
};

struct ReplayCase {
    const char* name;
    StressSpec spec;
    unsigned randSeed;
    uint32_t inputSeed;
    std::vector<Checkpoint> checkpoints;
};

StressSpec Spec(int side, int souls, int bullets, unsigned seed)
{
    StressSpec spec;
    spec.width = spec.height = side;
    spec.souls = souls;
    spec.bullets = bullets;
    spec.seed = seed;
    return spec;
}

// The world's digest and the effects so far, as texts, after each tick
// that `keep` asks for.
template <class Keep>
std::vector<std::pair<std::string, std::string>> Replay(const ReplayCase& c, int ticks, bool referenceScans,
                                                        Keep keep)
{
    ScopedSettings settings;
    PlayRig rig;
    Level level;
    ScopedPlainLoops plainLoops(level, referenceScans);
    EquipLevel(level);
    rig.Listen(level);
    // Pills and power-ups that flicker, so taking one depends on the tick.
    level.pillAnim.frameDelay = level.pillAnim.countdown = 7;
    level.powerAnim.frameDelay = level.powerAnim.countdown = 11;
    StressMap map = GenerateStressMap(c.spec);
    StressMapFile file(map);
    LoadStressLevel(level, file.path(), map);
    level.random.Seed(c.randSeed);
    SessionInput input(c.inputSeed);
    std::vector<std::pair<std::string, std::string>> seen;
    Progression progression;
    for (int tick = 1; tick <= ticks; ++tick) {
        level.RunTick(input.Next(), progression);
        level.Settle();
        if (keep(tick))
            seen.push_back({DigestText(LegacyDigest(level)), DigestText(EffectsDigest(rig))});
    }
    return seen;
}

class StressReplay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(StressReplay, EndsInTheRecordedWorld)
{
    const ReplayCase& c = GetParam();
    auto atCheckpoint = [&](int tick) {
        for (const Checkpoint& point : c.checkpoints)
            if (point.tick == tick)
                return true;
        return false;
    };
    std::vector<std::pair<std::string, std::string>> seen =
        Replay(c, c.checkpoints.back().tick, false, atCheckpoint);
    ASSERT_EQ(seen.size(), c.checkpoints.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, c.checkpoints[i].world) << "world at tick " << c.checkpoints[i].tick;
        EXPECT_EQ(seen[i].second, c.checkpoints[i].effects) << "effects at tick " << c.checkpoints[i].tick;
    }
}

// The plain loops are still there: run side by side, the two ways agree
// after every tick, which names the first tick where they part if they do.
TEST_P(StressReplay, AgreesWithThePlainLoopsAfterEveryTick)
{
    const ReplayCase& c = GetParam();
    const int kTicks = 1200;
    auto always = [](int) { return true; };
    std::vector<std::pair<std::string, std::string>> plain = Replay(c, kTicks, true, always);
    std::vector<std::pair<std::string, std::string>> fast = Replay(c, kTicks, false, always);
    ASSERT_EQ(plain.size(), fast.size());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(plain[i], fast[i]) << "first difference after tick " << i + 1;
}

// Recorded with the plain loops, before the tick got its fast paths.
INSTANTIATE_TEST_SUITE_P(
    Maps, StressReplay,
    ::testing::Values(
        ReplayCase{"Crowd128",
                   Spec(128, 300, 50, 1),
                   11,
                   5,
                   {{500, "d3c2264c06873c41", "473a7b90df3d8d6d"},
                    {1500, "c69b6ef363a41eb3", "d0d7ede46bbc70d8"},
                    {4000, "e103d74b9540fd8a", "d97ffd09204341f8"}}},
        // Small and packed: souls block each other and bursts meet many.
        ReplayCase{"Packed40",
                   Spec(40, 220, 120, 2),
                   23,
                   9,
                   {{300, "7239d8ce3628fc28", "2e3492b8579363c9"},
                    {1000, "2e3fec9adad61faf", "2ae06969e9b3e3de"},
                    {3000, "dccc7e6f372f6ff2", "d4d09acc1bdbb222"}}}),
    [](const ::testing::TestParamInfo<ReplayCase>& info) { return std::string(info.param.name); });

}  // namespace
