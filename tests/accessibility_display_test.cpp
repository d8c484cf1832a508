// The accessibility choices change only what is drawn: with flashes off a
// flash leaves the picture as it was but for a thin border, reduced flashes
// lie half-way, and no choice changes the world a demo replays.
#include <gtest/gtest.h>

#include <algorithm>
#include <allegro.h>
#include <alleggl.h>
#include <cstdlib>
#include <glob.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/progress.h"
#include "demo/demo.h"
#include "demo/demorun.h"
#include "fixtures.h"
#include "game_rig.h"
#include "gl_probe.h"
#include "platform/display.h"
#include "platform/sound.h"
#include "sim/rules.h"
#include "ui/global.h"

namespace {

// How far in from the window's edge the border may reach, in pixels: a
// quarter of a unit of the 20 the picture spans each way, 7.5 rows of 600
// and 10 columns of 800.
const int kBorderRows = 9;
const int kBorderColumns = 11;

class RealGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
        ASSERT_EQ(chdir(SOURCE_DIR), 0);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, 1);
    }
    void TearDown() override
    {
        glViewport(0, 0, kPictureWidth, kPictureHeight);
        ClearFrame();
        ASSERT_EQ(chdir(oldDir), 0);
    }

    // The frame of the world as it is; the first frame the software GL
    // draws differs from the ones after it, so the second counts.
    static std::vector<unsigned char> Frame(LoadedGame& game)
    {
        for (int k = 0; k < 2; ++k) {
            ClearFrame();
            game.renderer.Draw(game.level);
            glFinish();
        }
        return ReadRegion(0, 0, kPictureWidth, kPictureHeight);
    }

    char oldDir[4096];
    ScopedSettings settings;
};

struct FlashCase {
    const char* name;
    int stressFlash, calmFlash;
    bool apart;
    Colour border;
};

void PrintTo(const FlashCase& c, std::ostream* out)
{
    *out << c.name;
}

class FlashesOff : public RealGame, public ::testing::WithParamInterface<FlashCase> {};

TEST_P(FlashesOff, LeaveTheUntintedFrameButForABorder)
{
    const FlashCase& c = GetParam();
    LoadedGame game("data/level.txt");
    game.level.NextMap();
    // The untinted frame, drawn with the flashes at their default (the
    // other pair has a bar of its own colours).
    game.renderer.choices.apartColours = c.apart;
    const std::vector<unsigned char> untinted = Frame(game);

    // The flash as a pickup (calm) or a hit (stress) leaves it.
    game.renderer.choices.flashes = Flashes::Off;
    game.level.stressFlash = c.stressFlash;
    game.level.calmFlash = c.calmFlash;
    const std::vector<unsigned char> flashed = Frame(game);

    int inside = 0;
    int edges[4] = {0, 0, 0, 0};  // bottom, top, left, right
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            size_t at = (static_cast<size_t>(y) * kPictureWidth + x) * 3;
            if (untinted[at] == flashed[at] && untinted[at + 1] == flashed[at + 1] &&
                untinted[at + 2] == flashed[at + 2])
                continue;
            bool bottom = y < kBorderRows, top = y >= kPictureHeight - kBorderRows;
            bool left = x < kBorderColumns, right = x >= kPictureWidth - kBorderColumns;
            if (!bottom && !top && !left && !right)
                ++inside;
            edges[0] += bottom;
            edges[1] += top;
            edges[2] += left;
            edges[3] += right;
        }
    }
    EXPECT_EQ(inside, 0) << "pixels changed away from the border";
    for (int e = 0; e < 4; ++e)
        EXPECT_GT(edges[e], kPictureWidth / 2) << "edge " << e << " has no border";
    int px = 0, py = 0;
    ASSERT_TRUE(ProjectEyePoint(0, 9.9, -20, px, py));
    EXPECT_TRUE(ColourNear(ReadPixel(px, py), c.border.r, c.border.g, c.border.b, 0.02f));
    ASSERT_TRUE(ProjectEyePoint(-9.9, 0, -20, px, py));
    EXPECT_TRUE(ColourNear(ReadPixel(px, py), c.border.r, c.border.g, c.border.b, 0.02f));

    // Gone with the flash: the frame is the untinted one again.
    game.level.stressFlash = game.level.calmFlash = 0;
    EXPECT_TRUE(Frame(game) == untinted);
}

INSTANTIATE_TEST_SUITE_P(Events, FlashesOff,
                         ::testing::Values(FlashCase{"Hit", kFlashTicks, 0, false, {1, 0, 0}},
                                           FlashCase{"Pickup", 0, kFlashTicks, false, {0, 1, 0}},
                                           FlashCase{"HitWinsOverPickup", 20, kFlashTicks, false, {1, 0, 0}},
                                           FlashCase{"HitInOrange", kFlashTicks, 0, true, {1, 0.5f, 0}},
                                           FlashCase{"PickupInBlue", 0, kFlashTicks, true, {0, 0.45f, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same through the rules: a pill taken or a shot taken in a real tick,
// its events reaching the picture as in the game, against the frame of the
// same world with the flash and the hit's mark over. With flashes off only
// the border differs, and for a shot the mark of the edge it came from (a
// cue of its own, whatever the flashes): 0.6 of the 20 units from the edge,
// 24 columns or 18 rows, over the middle 6 units of it.
const int kMarkColumns = 25, kMarkRows = 19;
const int kMarkHalfColumns = 121, kMarkHalfRows = 91;

struct TakenCase {
    const char* name;
    int kind;
};

void PrintTo(const TakenCase& c, std::ostream* out)
{
    *out << c.name;
}

class TakenWithFlashesOff : public RealGame, public ::testing::WithParamInterface<TakenCase> {};

TEST_P(TakenWithFlashesOff, LeavesTheFrameOfTheSameWorldButForTheMarkers)
{
    const TakenCase& c = GetParam();
    LoadedGame game("data/level.txt");
    game.level.NextMap();
    GameEvents events(game.assets, false);
    events.cues = &game.renderer.cues;
    game.level.events = &events;
    void (*savedSink)(SAMPLE*, int) = effectSink;
    effectSink = [](SAMPLE*, int) {};
    // Where the player stands, still: taken in the tick's contact pass.
    Object o;
    o.kind = c.kind;
    o.x = game.level.playerX;
    o.y = game.level.playerY;
    o.life = 80;
    game.level.objects.push_back(o);
    game.level.pillAnim.frame = rules::kChillFrame;
    Progression inOrder;
    game.level.RunTick(TickInput(), inOrder);
    effectSink = savedSink;
    game.level.events = nullptr;
    const bool hit = c.kind == KIND_SHOT;
    ASSERT_EQ(hit ? game.level.stressFlash : game.level.calmFlash, kFlashTicks);
    ASSERT_EQ(game.renderer.cues.hitTicks > 0, hit);

    game.renderer.choices.flashes = Flashes::Full;
    const std::vector<unsigned char> tinted = Frame(game);
    game.renderer.choices.flashes = Flashes::Off;
    const std::vector<unsigned char> flashed = Frame(game);
    const int stress = game.level.stressFlash, calm = game.level.calmFlash, mark = game.renderer.cues.hitTicks;
    game.level.stressFlash = game.level.calmFlash = game.renderer.cues.hitTicks = 0;
    const std::vector<unsigned char> untinted = Frame(game);
    game.level.stressFlash = stress;
    game.level.calmFlash = calm;
    game.renderer.cues.hitTicks = mark;

    int inside = 0, border = 0, marked = 0, tintedApart = 0;
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            size_t at = (static_cast<size_t>(y) * kPictureWidth + x) * 3;
            tintedApart += tinted[at] != untinted[at] || tinted[at + 1] != untinted[at + 1];
            if (untinted[at] == flashed[at] && untinted[at + 1] == flashed[at + 1] &&
                untinted[at + 2] == flashed[at + 2])
                continue;
            if (y < kBorderRows || y >= kPictureHeight - kBorderRows || x < kBorderColumns ||
                x >= kPictureWidth - kBorderColumns) {
                ++border;
                continue;
            }
            const bool side = (x < kMarkColumns || x >= kPictureWidth - kMarkColumns) &&
                              std::abs(2 * y - kPictureHeight) < 2 * kMarkHalfRows;
            const bool end = (y < kMarkRows || y >= kPictureHeight - kMarkRows) &&
                             std::abs(2 * x - kPictureWidth) < 2 * kMarkHalfColumns;
            if (hit && (side || end))
                ++marked;
            else
                ++inside;
        }
    }
    EXPECT_EQ(inside, 0) << "pixels changed away from the markers";
    EXPECT_GT(border, 2 * (kPictureWidth + kPictureHeight)) << "no border";
    EXPECT_EQ(marked > 100, hit) << marked << " pixels of a hit's mark";
    EXPECT_GT(tintedApart, 100000) << "the full flash tints the world";
}

INSTANTIATE_TEST_SUITE_P(Events, TakenWithFlashesOff,
                         ::testing::Values(TakenCase{"PillTaken", KIND_PILL}, TakenCase{"ShotTaken", KIND_SHOT}),
                         [](const auto& info) { return std::string(info.param.name); });

// A reduced flash is half the full one: the tint multiplies the textures,
// so each pixel of the world lies half-way between the untinted and the
// fully tinted frame (the bar and the arrow, drawn over it, are left out).
TEST_F(RealGame, ReducedFlashesLieHalfWay)
{
    LoadedGame game("data/level.txt");
    game.level.NextMap();
    const std::vector<unsigned char> untinted = Frame(game);
    for (bool stress : {true, false}) {
        SCOPED_TRACE(stress ? "hit" : "pickup");
        (stress ? game.level.stressFlash : game.level.calmFlash) = kFlashTicks;
        game.renderer.choices.flashes = Flashes::Full;
        const std::vector<unsigned char> full = Frame(game);
        game.renderer.choices.flashes = Flashes::Reduced;
        const std::vector<unsigned char> reduced = Frame(game);
        game.level.stressFlash = game.level.calmFlash = 0;
        int off = 0, changed = 0;
        for (int y = 150; y < 450; ++y) {
            for (int x = 100; x < 700; ++x) {
                for (int ch = 0; ch < 3; ++ch) {
                    size_t at = (static_cast<size_t>(y) * kPictureWidth + x) * 3 + ch;
                    int twice = 2 * reduced[at], ends = untinted[at] + full[at];
                    off += std::abs(twice - ends) > 3;
                    changed += full[at] != untinted[at];
                }
            }
        }
        EXPECT_EQ(off, 0);
        EXPECT_GT(changed, 100000) << "the full flash tints the world";
    }
}

// The other pair tints the virus floor orange at draw time, whether the
// tiles go through the culled path or all of them are drawn, and leaves the
// clean floor as it was.
TEST_F(RealGame, OtherPairTintsTheVirusFloorOrange)
{
    LoadedGame game("data/level.txt");
    game.level.NextMap();
    game.renderer.choices.apartColours = true;
    const std::vector<unsigned char> clean = Frame(game);
    for (Tile& tile : game.level.tiles)
        tile.infected = tile.type == TILE_FLOOR;
    game.renderer.cullHidden = false;
    const std::vector<unsigned char> everything = Frame(game);
    game.renderer.cullHidden = true;
    const std::vector<unsigned char> culled = Frame(game);
    // The two paths round a few pixels apart by one step, the virus floor's
    // colour being sent with the array draws in one and with each quad in
    // the other; none further.
    int apart = 0;
    for (size_t i = 0; i < culled.size(); ++i)
        apart += std::abs(culled[i] - everything[i]) > 1;
    EXPECT_EQ(apart, 0);
    EXPECT_FALSE(culled == clean);
    // The floor just ahead, at the picture's bottom middle: the virus's
    // green turned toward orange, its red up and its green and blue down.
    const Rgb orange = ReadPixel(kPictureWidth / 2, 40);
    game.renderer.choices.apartColours = false;
    Frame(game);
    const Rgb green = ReadPixel(kPictureWidth / 2, 40);
    EXPECT_GT(green.g, green.r + 0.05f) << green.r << " " << green.g << " " << green.b;
    EXPECT_GT(orange.r, green.r * 1.3f) << orange.r << " " << green.r;
    EXPECT_LT(orange.g, green.g * 0.8f) << orange.g << " " << green.g;
    EXPECT_LT(orange.b, 0.02f);
    for (Tile& tile : game.level.tiles)
        tile.infected = false;
    game.renderer.choices.apartColours = true;
    EXPECT_TRUE(Frame(game) == clean);
}

// A caption shows at the picture's bottom for what was heard (and for the
// whole breakdown), in the language's letters, and ends inside the
// picture; without captions chosen the frame is the one never told.
struct CaptionCase {
    const char* name;
    Cues::Heard heard;
    bool breakdown;
    bool english;
};

void PrintTo(const CaptionCase& c, std::ostream* out)
{
    *out << c.name;
}

class Captions : public RealGame, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(Captions, ShowAtTheBottomOnlyWhenChosen)
{
    const CaptionCase& c = GetParam();
    g_english = c.english;
    LoadedGame game("data/level.txt");
    game.level.NextMap();
    if (c.breakdown) {
        game.level.calmness = 0;
        game.level.deathTimer = 150;
    }
    const std::vector<unsigned char> untold = Frame(game);
    if (c.heard != Cues::Heard::Nothing)
        game.renderer.cues.Captioned(c.heard);
    EXPECT_TRUE(Frame(game) == untold) << "a caption without captions chosen";
    game.renderer.choices.captions = true;
    const std::vector<unsigned char> told = Frame(game);
    int top = 0, bottom = kPictureHeight, right = 0, changed = 0;
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            size_t at = (static_cast<size_t>(y) * kPictureWidth + x) * 3;
            if (told[at] == untold[at] && told[at + 1] == untold[at + 1] && told[at + 2] == untold[at + 2])
                continue;
            ++changed;
            top = std::max(top, y);
            bottom = std::min(bottom, y);
            right = std::max(right, x);
        }
    }
    EXPECT_GT(changed, 100);
    // Rows from the bottom: the lowest tenth of the picture, above the band.
    EXPECT_GE(bottom, 30);
    EXPECT_LE(top, kPictureHeight / 6);
    EXPECT_LT(right, kPictureWidth - 20);
    // Gone when its time is, unless the breakdown goes on.
    for (int t = 0; t < Cues::kCaptionTicks; ++t)
        game.renderer.cues.Tick();
    EXPECT_EQ(Frame(game) == untold, !c.breakdown);
    g_english = true;
}

INSTANTIATE_TEST_SUITE_P(
    Heard, Captions,
    ::testing::Values(CaptionCase{"SoulHit", Cues::Heard::SoulHit, false, true},
                      CaptionCase{"WallHit", Cues::Heard::WallHit, false, true},
                      CaptionCase{"MapFinished", Cues::Heard::MapFinished, false, true},
                      CaptionCase{"SoulHitInCapitals", Cues::Heard::SoulHit, false, false},
                      CaptionCase{"MapFinishedInCapitals", Cues::Heard::MapFinished, false, false},
                      CaptionCase{"Breakdown", Cues::Heard::Nothing, true, true},
                      CaptionCase{"BreakdownInCapitals", Cues::Heard::Nothing, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> ShippedDemos()
{
    std::vector<std::string> paths;
    glob_t found;
    if (glob("demos/*.demo", 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i)
            paths.push_back(found.gl_pathv[i]);
    }
    globfree(&found);
    return paths;
}

void Silence(SAMPLE*, int) {}

// Every shipped demo, drawn after every tick with each choice on by
// itself and with all of them on, reaches the world it recorded. The
// world's events reach the picture as in the game, so the captions and the
// cues show and count down while it is drawn. Drawn in a corner of the
// window: the drawing is the same whatever its size, and takes less time.
TEST_F(RealGame, EveryShippedDemoVerifiesWhileDrawnWithEachChoice)
{
    struct Set {
        const char* name;
        Accessibility choices;
    };
    std::vector<Set> sets(6);
    sets[0].name = "reduced flashes";
    sets[0].choices.flashes = Flashes::Reduced;
    sets[1].name = "no flashes";
    sets[1].choices.flashes = Flashes::Off;
    sets[2].name = "the other pair";
    sets[2].choices.apartColours = true;
    sets[3].name = "captions";
    sets[3].choices.captions = true;
    sets[4].name = "a fixed title";
    sets[4].choices.fixedTitle = true;
    sets[5].name = "everything";
    sets[5].choices = {Flashes::Off, true, true, true};

    const std::vector<std::string> demos = ShippedDemos();
    ASSERT_EQ(demos.size(), 12u);
    glViewport(0, 0, kPictureWidth / 8, kPictureHeight / 8);
    void (*savedSink)(SAMPLE*, int) = effectSink;
    effectSink = Silence;
    for (const Set& set : sets) {
        SCOPED_TRACE(set.name);
        int captioned = 0;
        for (const std::string& path : demos) {
            SCOPED_TRACE(path);
            Demo demo;
            std::string error;
            ASSERT_TRUE(ReadDemoFile(path, demo, error)) << error;
            LoadedGame game("data/level.txt");
            GameEvents events(game.assets, false);
            events.cues = &game.renderer.cues;
            game.level.events = &events;
            game.renderer.choices = set.choices;
            StartDemoRun(game.level, demo);
            DemoReplay replay(game.level, demo);
            int frames = 0;
            while (!replay.Done()) {
                if (replay.Step()) {
                    game.renderer.cues.Tick();
                    ClearFrame();
                    game.renderer.Draw(game.level);
                    ++frames;
                    captioned += game.renderer.cues.captionTicks > 0;
                }
            }
            glFinish();
            game.level.events = nullptr;
            EXPECT_FALSE(replay.Failed()) << replay.Error().text;
            EXPECT_TRUE(replay.Matches());
            EXPECT_GT(frames, 100);
        }
        // The demos fire at souls and walls: captions were there to draw.
        EXPECT_GT(captioned, 100);
    }
    effectSink = savedSink;
}

}  // namespace
