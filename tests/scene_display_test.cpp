#include <gtest/gtest.h>

#include <cmath>
#include <limits.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "fixtures.h"
#include "game_rig.h"
#include "gl_probe.h"
#include "render/assets.h"
#include "sim/digest.h"
#include "sim/level.h"
#include "ui/global.h"

namespace {

const float kPi = static_cast<float>(M_PI);

// Replaces whatever frames were there, so a test can call it again after SetUp to swap the
// artwork. The frame count is taken from the texture list, which keeps it in step with the
// textures the frame index selects.
void GiveFrames(Anim& anim, AnimTextures& frames, const std::vector<unsigned int>& textures)
{
    frames.frames.assign(textures.begin(), textures.end());
    anim.frameCount = static_cast<int>(textures.size());
    anim.frameDelay = 5;
    anim.countdown = 5;
    anim.frame = 0;
    anim.loaded = true;
}

// A square texture of one colour with a darker rim, so tiles and sprites
// can be told apart in the picture.
unsigned int RimmedTexture(int r, int g, int b)
{
    // The fill from 2 to 29 includes both ends, which leaves a rim 2 pixels wide, 1/16 of the
    // texture, at half brightness. Points sampled well inside a tile miss it.
    BITMAP* bmp = create_bitmap_ex(32, 32, 32);
    clear_to_color(bmp, makecol32(r / 2, g / 2, b / 2));
    rectfill(bmp, 2, 2, 29, 29, makecol32(r, g, b));
    unsigned int texture = allegro_gl_make_masked_texture(bmp);
    destroy_bitmap(bmp);
    return texture;
}

// A disc on the mask colour: the corners of the sprite are see-through.
unsigned int DiscTexture(int r, int g, int b)
{
    BITMAP* bmp = create_bitmap_ex(32, 32, 32);
    // Full magenta is Allegro's mask colour for 32-bit bitmaps. The masked texture gives those
    // pixels zero alpha, so the disc, which spans 2 to 30 on both axes, is what remains visible.
    clear_to_color(bmp, makecol32(255, 0, 255));
    circlefill(bmp, 16, 16, 14, makecol32(r, g, b));
    unsigned int texture = allegro_gl_make_masked_texture(bmp);
    destroy_bitmap(bmp);
    return texture;
}

// The level as the game would hold it for drawing: every texture, every
// animation and the converted font. The GL state is the one the main loop
// draws in.
class Scene : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set afresh for each test because the GL context outlives the fixture and a previous test
        // may have left another blend function or colour.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, 1);
        ClearFrame();
        game.assets.font = allegro_gl_convert_allegro_font(::font, AGL_FONT_TYPE_TEXTURED, 16.0);
        game.assets.floorTexture = Keep(SolidTexture(255, 255, 255));
        game.assets.virusTexture = Keep(SolidTexture(160, 255, 160));
        game.assets.wallTexture = Keep(SolidTexture(80, 80, 80));
        game.assets.weakWallTexture = Keep(SolidTexture(120, 90, 40));
        game.assets.burstTexture = Keep(SolidTexture(120, 200, 255));
        game.assets.shotTexture = Keep(SolidTexture(255, 120, 0));
        monsterTexture = Keep(SolidTexture(255, 40, 40));
        portalTexture = Keep(SolidTexture(40, 255, 255));
        pillTexture = Keep(SolidTexture(255, 255, 255));
        powerFrames = {Keep(SolidTexture(255, 40, 40)), Keep(SolidTexture(40, 40, 255))};
        // Both lists need their two entries before GiveFrames takes references into them. An
        // animation and its textures are paired by index, so the two sizes must match.
        level.monsterAnims.resize(2);
        game.assets.monsterFrames.resize(2);
        GiveFrames(level.monsterAnims[0], game.assets.monsterFrames[0], {monsterTexture});
        GiveFrames(level.monsterAnims[1], game.assets.monsterFrames[1], {monsterTexture});
        GiveFrames(level.portalAnim, game.assets.portalFrames, {portalTexture});
        GiveFrames(level.pillAnim, game.assets.pillFrames, {pillTexture});
        GiveFrames(level.powerAnim, game.assets.powerFrames, powerFrames);
    }
    void TearDown() override
    {
        // Frees what went through Keep, including textures a test has since replaced in the
        // assets. g_english is a global, so a test that switched the language would otherwise pass
        // its choice on to the next one.
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
        g_english = true;
        ClearFrame();
    }

    // Records the texture for deletion in TearDown and hands it back, so creation, registration
    // and assignment fit in one expression.
    unsigned int Keep(unsigned int texture)
    {
        textures.push_back(texture);
        return texture;
    }

    // One frame as the main loop draws it.
    void DrawFrame()
    {
        ClearFrame();
        game.renderer.Draw(level);
        glFinish();
    }

    // The pixel showing a world point, seen from the player's eye.
    Rgb Seen(float x, float y, float z)
    {
        glPushMatrix();
        glLoadIdentity();
        glRotatef(level.playerAngle, 0, 1, 0);
        glTranslatef(-level.playerX * level.tileSize, 0, -level.playerY * level.tileSize);
        int px = 0, py = 0;
        EXPECT_TRUE(ProjectPoint(x, y, z, px, py));
        glPopMatrix();
        return ReadPixel(px, py);
    }

    // For things fixed to the screen, such as the weapon icon and the bar: the point is given
    // relative to the eye, so the player's position and heading play no part.
    Rgb SeenInEyeSpace(float x, float y, float z)
    {
        int px = 0, py = 0;
        EXPECT_TRUE(ProjectEyePoint(x, y, z, px, py));
        return ReadPixel(px, py);
    }

    LoadedGame game;
    Level& level = game.level;
    std::vector<GLuint> textures;
    unsigned int monsterTexture = 0, portalTexture = 0, pillTexture = 0;
    std::vector<unsigned int> powerFrames;
};

struct TintCase {
    const char* name;
    int stressFlash, calmFlash;
    float calmness;
    int deathTimer;
    float r, g, b;
};

class Tint : public Scene, public ::testing::WithParamInterface<TintCase> {};

TEST_P(Tint, WhiteFloorTakesTheTintOfThePlayersState)
{
    const TintCase& c = GetParam();
    FillLevel(level, {".....", ".....", "..@..", ".....", "....."});
    level.stressFlash = c.stressFlash;
    level.calmFlash = c.calmFlash;
    level.calmness = c.calmness;
    level.deathTimer = c.deathTimer;
    DrawFrame();
    // The floor a tile and a half ahead, at the bottom of the picture.
    EXPECT_TRUE(ColourNear(Seen(2.5f * level.tileSize, -1.5f, 4.0f * level.tileSize), c.r, c.g, c.b,
                           0.03f));
    EXPECT_EQ(level.deathTimer, c.deathTimer) << "drawing changes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    States, Tint,
    ::testing::Values(TintCase{"Normal", 0, 0, 1, 200, 0.6f, 0.6f, 0.6f},
                      TintCase{"StressWinsOverCalm", 50, 50, 1, 200, 1, 0.2f, 0.2f},
                      TintCase{"StressRelaxing", 1, 0, 0.5f, 200, 1, 0.592f, 0.592f},
                      TintCase{"CalmOnly", 0, 1, 1, 200, 0.59f, 1, 0.59f},
                      TintCase{"CalmFlashStart", 0, 50, 1, 200, 0.1f, 1, 0.1f},
                      TintCase{"BreakdownStarts", 50, 50, 0, 200, 0.6f, 0.6f, 0.6f},
                      TintCase{"BreakdownHalfway", 0, 0, 0, 100, 0.3f, 0.3f, 0.3f},
                      TintCase{"BreakdownOver", 0, 0, 0, 0, 0, 0, 0},
                      TintCase{"NegativeCalmness", 0, 0, -0.2f, 150, 0.45f, 0.45f, 0.45f},
                      TintCase{"NegativeTimer", 0, 0, 0, -7, 0, 0, 0},
                      // A calm player shows no fade, whatever the timer.
                      TintCase{"NegativeTimerWhileCalm", 0, 0, 1, -3, 0.6f, 0.6f, 0.6f}),
    [](const ::testing::TestParamInfo<TintCase>& info) { return std::string(info.param.name); });

// Objects tagged through `hits`; kind 4 (pill) so they need a texture only.
Object At(float x, float y, int tag)
{
    Object o;
    o.kind = KIND_PILL;
    o.x = x;
    o.y = y;
    o.hits = tag;
    return o;
}

// order lists the tags of the objects in the sequence the list must have after drawing, first
// entry farthest.
struct SortCase {
    const char* name;
    float angle;
    std::vector<Object> objects;
    std::vector<int> order;
};

class Sort : public Scene, public ::testing::WithParamInterface<SortCase> {};

TEST_P(Sort, ObjectsRunFarToNearStableWithThoseBehindLast)
{
    const SortCase& c = GetParam();
    level.playerX = 2.5f;
    level.playerY = 2.5f;
    level.playerAngle = c.angle;
    level.objects.assign(c.objects.begin(), c.objects.end());
    const Object* first = &level.objects.front();
    level.Settle();
    std::vector<int> order;
    for (const Object& o : level.objects)
        order.push_back(o.hits);
    EXPECT_EQ(order, c.order);
    // Sorted in place: the same list nodes, relinked.
    bool same = false;
    for (const Object& o : level.objects)
        same = same || &o == first;
    EXPECT_TRUE(same);
}

INSTANTIATE_TEST_SUITE_P(
    Headings, Sort,
    ::testing::Values(
        // Looking toward +y: depth is y - 2.5. Tags 2 and 3 share a depth.
        SortCase{"TowardPlusY",
                 0,
                 {At(2.5f, 1.5f, 1), At(1.5f, 3.5f, 2), At(2.5f, 4.5f, 4), At(3.5f, 3.5f, 3),
                  At(2.5f, 5.5f, 5)},
                 {5, 4, 2, 3, 1}},
        SortCase{"TowardPlusYTieReversed",
                 0,
                 {At(3.5f, 3.5f, 3), At(2.5f, 1.5f, 1), At(1.5f, 3.5f, 2)},
                 {3, 2, 1}},
        // Looking toward -x: depth is 2.5 - x. Tags 6 and 7 stand on one spot.
        SortCase{"TowardMinusX",
                 90,
                 {At(4.5f, 2.5f, 1), At(0.5f, 2.0f, 6), At(1.5f, 2.5f, 4), At(0.5f, 2.0f, 7),
                  At(2.0f, 9.0f, 3)},
                 {6, 7, 4, 3, 1}},
        // Looking toward -y, everything behind the player but one.
        SortCase{"TowardMinusY",
                 180,
                 {At(2.5f, 3.0f, 2), At(2.5f, 6.0f, 4), At(2.5f, 0.5f, 1), At(2.5f, 4.0f, 3)},
                 {1, 2, 3, 4}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST_F(Scene, DrawingChangesNothingAndSettlingChangesNoPixel)
{
    // Frames may be drawn at any moment and as often as wanted: they leave
    // the rules' order and the breakdown timer alone, and the settling that
    // starts the next tick does not change what they show.
    FillLevel(level, {"#####", "#.c.#", "#c@c#", "#.c.#", "#####"});
    level.objects.push_back(At(2.5f, 4.0f, 9));
    level.calmness = 0;
    level.deathTimer = -4;
    level.playerAngle = 30;
    uint64_t before = WorldDigest(level);
    ClearFrame();
    game.renderer.Draw(level);
    glFinish();
    std::vector<unsigned char> rendered = ReadRegion(0, 0, 800, 600);
    EXPECT_EQ(WorldDigest(level), before);

    level.Settle();
    ASSERT_NE(WorldDigest(level), before) << "settling must change this world";
    EXPECT_EQ(level.deathTimer, 0);
    DrawFrame();
    EXPECT_EQ(ReadRegion(0, 0, 800, 600), rendered);
}

// currentFrame is the frame the power-up animation stands at. Where an icon is expected it differs
// from shownFrame, so an icon that followed the animation would show the wrong colour.
struct WeaponCase {
    const char* name;
    int weapon;
    int currentFrame;
    float calmness;
    int shownFrame;  // -1: no icon
};

class WeaponIcon : public Scene, public ::testing::WithParamInterface<WeaponCase> {};

TEST_P(WeaponIcon, ShowsAFixedFrameOfThePowerUp)
{
    const WeaponCase& c = GetParam();
    level.weapon = c.weapon;
    level.powerAnim.frame = c.currentFrame;
    level.calmness = c.calmness;
    level.deathTimer = 0;
    DrawFrame();
    // The frames are the red and blue textures of SetUp, and 40 / 255 is about 0.16. A tinted icon
    // would fail: normal play would bring the red down to 0.6, and the broken-down case with its
    // timer at 0 would make it black.
    Rgb icon = SeenInEyeSpace(-2, -2, -5);
    // The icon is drawn untinted, over black.
    if (c.shownFrame == 0)
        EXPECT_TRUE(ColourNear(icon, 1, 0.16f, 0.16f));
    else if (c.shownFrame == 1)
        EXPECT_TRUE(ColourNear(icon, 0.16f, 0.16f, 1));
    else
        EXPECT_TRUE(IsBlack(icon));
}

INSTANTIATE_TEST_SUITE_P(
    Weapons, WeaponIcon,
    ::testing::Values(WeaponCase{"CannotFire", 0, 1, 1, 0}, WeaponCase{"Single", 1, 0, 1, -1},
                      WeaponCase{"Triple", 2, 0, 1, 1}, WeaponCase{"CannotFireBrokenDown", 0, 1, 0, 0}),
    [](const ::testing::TestParamInfo<WeaponCase>& info) { return std::string(info.param.name); });

// The label and the breakdown message, compared with the same text printed
// on its own in the state the scene prints in.
struct TextCase {
    const char* name;
    bool english;
    float calmness;
    const char* shown;
    const char* notShown;
    float x, y;
    int colour[3];
    // The region has its origin at the bottom left. It must hold no other part of the scene,
    // because the reference picture contains the text alone.
    int left, bottom, width, height;  // window region holding the text
};

class SceneText : public Scene, public ::testing::WithParamInterface<TextCase> {
protected:
    // Makes the reference picture by clearing the window and printing one text with the blend and
    // depth settings set here, then puts the fixture's blend function and the depth test back. The
    // frame under test is lost, so it must be read before this is called.
    std::vector<unsigned char> Printed(const char* text)
    {
        const TextCase& c = GetParam();
        ClearFrame();
        glDisable(GL_DEPTH_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR);
        allegro_gl_printf(game.assets.font, c.x, c.y, -20.0f, makecol(c.colour[0], c.colour[1], c.colour[2]),
                          "%s", text);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_DEPTH_TEST);
        return ReadRegion(c.left, c.bottom, c.width, c.height);
    }
};

// Counts colour bytes, not pixels, that differ by more than 2, which lets small rounding
// differences pass. Both buffers must be the same size, since the loop runs over the first and
// indexes the second.
int Differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += std::abs(a[i] - b[i]) > 2;
    return count;
}

TEST_P(SceneText, FollowsTheLanguage)
{
    const TextCase& c = GetParam();
    g_english = c.english;
    level.calmness = c.calmness;
    // Has an effect in the broken-down cases, where it makes the tint black so the message stands
    // on a black scene.
    level.deathTimer = 0;
    DrawFrame();
    std::vector<unsigned char> frame = ReadRegion(c.left, c.bottom, c.width, c.height);

    int lit = 0, dominant = 0;
    // Picks red or green as the text's main channel; 1 - channel below is then the other of the
    // two. For the green label a pixel counts as dominant when its green exceeds twice its red
    // plus 20.
    int channel = c.colour[0] > 0 ? 0 : 1;
    for (size_t i = 0; i < frame.size(); i += 3) {
        if (frame[i] + frame[i + 1] + frame[i + 2] > 60) {
            ++lit;
            dominant += frame[i + channel] > 2 * frame[i + 1 - channel] + 20;
        }
    }
    // Guards against two empty pictures comparing equal. At least 50 lit pixels must be there, and
    // over nine tenths of them in the text's colour.
    EXPECT_GT(lit, 50);
    EXPECT_GT(dominant, lit * 9 / 10);

    EXPECT_EQ(Differences(frame, Printed(c.shown)), 0);
    // Shows that the comparison can tell the two spellings apart, so the zero above really
    // identifies the text.
    EXPECT_GT(Differences(frame, Printed(c.notShown)), 50);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, SceneText,
    ::testing::Values(TextCase{"LabelEnglish", true, 1, "Calmness:", "CALMNESS:", -8.5f, 8.55f,
                               {0, 150, 0}, 0, 450, 235, 150},
                      TextCase{"LabelOther", false, 1, "CALMNESS:", "Calmness:", -8.5f, 8.55f,
                               {0, 150, 0}, 0, 450, 235, 150},
                      TextCase{"MessageEnglish", true, 0, "The stress got to you.",
                               "THE STRESS GOT TO YOU.", -3.0f, -0.5f, {255, 0, 0}, 0, 150, 800, 300},
                      TextCase{"MessageOther", false, 0, "THE STRESS GOT TO YOU.",
                               "The stress got to you.", -3.0f, -0.5f, {255, 0, 0}, 0, 150, 800, 300}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// A wall right ahead, closer than the display elements: they are drawn over
// it all the same.
struct OverlayCase {
    const char* name;
    float calmness;
    bool hasExit;
    bool bar, arrow;
};

class Overlay : public Scene, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(Overlay, BarWhileCalmArrowOnlyWithAnExit)
{
    const OverlayCase& c = GetParam();
    FillLevel(level, {".....", ".....", ".....", "#####", "....."});
    // The wall's near face is at y = 3, half a tile or 1.5 units ahead. The bar at 3 units and the
    // arrow at 3.5 are therefore behind it in depth and would vanish if they were depth tested.
    level.playerX = 2.0f;
    level.playerY = 2.5f;
    level.playerAngle = 0;
    level.calmness = c.calmness;
    level.hasExit = c.hasExit;
    // The exit has the player's x, so the arrow points straight ahead. It starts one tile, 3
    // units, in front of the player with a shaft of 1 unit, which puts the sampled point at 3.5
    // units half-way along it.
    level.exitX = 2;
    level.exitY = 4;
    DrawFrame();
    // Grey wall: 80 / 255 tinted by 0.6.
    const float wall = 0.188f;
    // The bar's right end, nearly pure green, added over the wall.
    Rgb bar = SeenInEyeSpace(1.15f, 1.245f, -3);
    Rgb arrow = SeenInEyeSpace(0, -1, -3.5f);
    if (c.bar)
        EXPECT_TRUE(ColourNear(bar, wall, 1, wall, 0.06f));
    else
        EXPECT_TRUE(ColourNear(bar, wall, wall, wall, 0.03f));
    // The arrow's green comes to 0.7 + 0.3 * 0.188, about 0.76, while red and blue keep the wall's
    // value.
    if (c.arrow)
        EXPECT_TRUE(ColourNear(arrow, wall, 0.7f + 0.3f * wall, wall, 0.05f));
    else
        EXPECT_TRUE(ColourNear(arrow, wall, wall, wall, 0.03f));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Overlay,
    ::testing::Values(OverlayCase{"CalmWithExit", 1, true, true, true},
                      OverlayCase{"CalmWithoutExit", 1, false, true, false},
                      OverlayCase{"BrokenDown", 0, true, false, false}),
    [](const ::testing::TestParamInfo<OverlayCase>& info) { return std::string(info.param.name); });

// The GL state the game relies on between frames.
struct GlState {
    GLboolean texture, blend, depth, cull, fog, lighting;
    GLint blendSrc, blendDst, matrixMode, modelviewDepth, projectionDepth, cullFace, frontFace;
    GLfloat modelview[16], projection[16];

    static GlState Now()
    {
        GlState s;
        s.texture = glIsEnabled(GL_TEXTURE_2D);
        s.blend = glIsEnabled(GL_BLEND);
        s.depth = glIsEnabled(GL_DEPTH_TEST);
        s.cull = glIsEnabled(GL_CULL_FACE);
        s.fog = glIsEnabled(GL_FOG);
        s.lighting = glIsEnabled(GL_LIGHTING);
        glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
        glGetIntegerv(GL_BLEND_DST, &s.blendDst);
        glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
        glGetIntegerv(GL_CULL_FACE_MODE, &s.cullFace);
        glGetIntegerv(GL_FRONT_FACE, &s.frontFace);
        glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
        glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
        return s;
    }
};

// Matrices are compared exactly, which fits state restored by a push and pop; undoing a transform
// by its inverse could leave rounding errors and fail. The checks are non-fatal, so one run
// reports each field that differs.
void ExpectSame(const GlState& a, const GlState& b)
{
    EXPECT_EQ(a.texture, b.texture);
    EXPECT_EQ(a.blend, b.blend);
    EXPECT_EQ(a.depth, b.depth);
    EXPECT_EQ(a.cull, b.cull);
    EXPECT_EQ(a.fog, b.fog);
    EXPECT_EQ(a.lighting, b.lighting);
    EXPECT_EQ(a.blendSrc, b.blendSrc);
    EXPECT_EQ(a.blendDst, b.blendDst);
    EXPECT_EQ(a.matrixMode, b.matrixMode);
    EXPECT_EQ(a.modelviewDepth, b.modelviewDepth);
    EXPECT_EQ(a.projectionDepth, b.projectionDepth);
    EXPECT_EQ(a.cullFace, b.cullFace);
    EXPECT_EQ(a.frontFace, b.frontFace);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(a.modelview[i], b.modelview[i]) << "modelview " << i;
        EXPECT_EQ(a.projection[i], b.projection[i]) << "projection " << i;
    }
}

// Every kind of tile and object, a portal for the arrow, and a burst and a
// shot in the air. The player looks toward -y, up the map.
const std::vector<std::string> kShowcase = {
    "#########",
    "#.......#",
    "#..%....#",
    "#...M.P.#",
    "#.......#",
    "#...uc..#",
    "#.......#",
    "#...v...#",
    "#...@...#",
    "#########",
};

// Rows of the map are y and columns are x, so the portal in row 3, column 6 is the exit the arrow
// aims at, and things stand at tile centres, the monster at (4.5, 3.5). The heading is set after
// FillLevel so that it cannot be overwritten by it. Burst and shot are placed off the centres by
// hand.
void FillShowcase(Level& level)
{
    FillLevel(level, kShowcase);
    level.playerAngle = 180;
    level.exitX = 6;
    level.exitY = 3;
    Object burst;
    burst.kind = KIND_BURST;
    burst.x = 3.9f;
    burst.y = 6.6f;
    level.objects.push_back(burst);
    Object shot = burst;
    shot.kind = KIND_SHOT;
    shot.x = 5.3f;
    shot.y = 4.6f;
    level.objects.push_back(shot);
}

struct StateCase {
    const char* name;
    float calmness;
    int weapon;
    bool english;
};

class GlStateKept : public Scene, public ::testing::WithParamInterface<StateCase> {};

TEST_P(GlStateKept, StateOnExitEqualsStateOnEntry)
{
    const StateCase& c = GetParam();
    FillShowcase(level);
    level.calmness = c.calmness;
    level.weapon = c.weapon;
    g_english = c.english;
    ClearFrame();
    // Taken after the level is filled and the frame cleared, so just the draw lies between the two
    // snapshots.
    GlState before = GlState::Now();
    game.renderer.Draw(level);
    ExpectSame(GlState::Now(), before);
    // glGetError reports errors recorded since it was last read, so one raised during the set-up
    // would show up here as well.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Together the cases pass through the three weapon values, both languages and the broken-down
// state, so the drawing branches for icon, label and message each have to restore what they
// change.
INSTANTIATE_TEST_SUITE_P(
    Frames, GlStateKept,
    ::testing::Values(StateCase{"Playing", 1, 1, true}, StateCase{"PoweredUp", 0.4f, 2, false},
                      StateCase{"BrokenDown", 0, 0, true}, StateCase{"BrokenDownOther", 0, 1, false}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

std::string NextToThisProgram(const std::string& name)
{
    char path[PATH_MAX];
    // readlink does not terminate the string, hence the byte held back and the terminator written
    // at n. If the link cannot be read, the bare name is returned and the file lands in the
    // working directory; otherwise a program at /a/b/prog gives /a/b/ plus the name.
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return name;
    path[n] = '\0';
    std::string folder(path);
    return folder.substr(0, folder.rfind('/') + 1) + name;
}

TEST_F(Scene, ShowcaseShowsEverythingWhereItBelongs)
{
    FillShowcase(level);
    game.assets.floorTexture = Keep(RimmedTexture(150, 150, 170));
    game.assets.virusTexture = Keep(RimmedTexture(90, 220, 90));
    game.assets.wallTexture = Keep(RimmedTexture(170, 110, 70));
    game.assets.weakWallTexture = Keep(RimmedTexture(200, 170, 60));
    game.assets.burstTexture = Keep(DiscTexture(120, 200, 255));
    game.assets.shotTexture = Keep(DiscTexture(255, 120, 0));
    GiveFrames(level.monsterAnims[0], game.assets.monsterFrames[0], {Keep(DiscTexture(255, 40, 40))});
    GiveFrames(level.portalAnim, game.assets.portalFrames, {Keep(DiscTexture(40, 255, 255))});
    level.calmness = 0.7f;
    level.weapon = 2;
    DrawFrame();
    // Saved before the checks, so the picture is there to look at when one of them fails.
    SaveFrame(NextToThisProgram("scene_showcase.bmp"));

    const float t = level.tileSize;
    // The scene is tinted grey 0.6 and fogged by depth.
    GLfloat density = 0;
    glGetFloatv(GL_FOG_DENSITY, &density);
    // Works out the colour GL should show: squared exponential fog toward black, f = exp(-(density
    // * depth)^2), times the 0.6 tint, scaled from 0..255 to 0..1. The density is read from GL so
    // that the test follows the renderer's setting.
    auto expect = [&](const char* what, Rgb got, float depth, int r, int g, int b) {
        float fog = std::exp(-(density * depth) * (density * depth));
        float k = 0.6f * fog / 255;
        EXPECT_TRUE(ColourNear(got, k * r, k * g, k * b, 0.04f)) << what;
    };
    // Tile position and height of a point, and its depth in GL units.
    auto at = [&](float x, float y, float h) { return Seen(x * t, h, y * t); };
    // zDist counts tiles along the view and tileSize is negative, so multiplying by -t gives a
    // positive depth. The monster is 8.5 - 3.5 = 5 tiles ahead, which makes 15 units.
    auto depth = [&](float x, float y) { return level.zDist(x, y) * -t; };
    expect("floor", at(3.5f, 6.5f, -1.5f), depth(3.5f, 6.5f), 150, 150, 170);
    expect("infected floor", at(4.5f, 7.3f, -1.5f), depth(4.5f, 7.3f), 90, 220, 90);
    expect("far wall", at(5.5f, 1.0f, 0.5f), depth(5.5f, 1.0f), 170, 110, 70);
    expect("breakable wall", at(3.5f, 3.0f, 0.5f), depth(3.5f, 3.0f), 200, 170, 60);
    expect("monster", at(4.5f, 3.5f, 0), depth(4.5f, 3.5f), 255, 40, 40);
    expect("portal", at(6.5f, 3.5f, 0), depth(6.5f, 3.5f), 40, 255, 255);
    expect("pill", at(5.5f, 5.5f, -1.2f), depth(5.5f, 5.5f), 255, 255, 255);
    expect("power-up", at(4.5f, 5.5f, -1.2f), depth(4.5f, 5.5f), 255, 40, 40);
    expect("burst", at(3.9f, 6.6f, 0), depth(3.9f, 6.6f), 120, 200, 255);
    expect("shot", at(5.3f, 4.6f, 0), depth(5.3f, 4.6f), 255, 120, 0);
    // The monster stands 15 units ahead; a see-through corner of its sprite
    // shows the floor behind it, 18 units away.
    expect("behind the monster", SeenInEyeSpace(0.9f, -1.25f, -15), 18, 150, 150, 170);
    // The weapon icon (frame 1, blue) sits low left, untinted, brightening
    // the floor under it.
    Rgb icon = SeenInEyeSpace(-2, -2, -5);
    EXPECT_GT(icon.b, 0.9f);
    EXPECT_GT(icon.b, icon.r + 0.5f);
    // The bar's fill ends at 70 % of its length, over the black sky.
    Rgb filled = SeenInEyeSpace(0.5f, 1.245f, -3);
    Rgb unfilled = SeenInEyeSpace(1.0f, 1.245f, -3);
    EXPECT_GT(filled.g + filled.r, 0.4f);
    EXPECT_LT(unfilled.g + unfilled.r, 0.25f);
    // The arrow runs from the anchor a tile ahead toward the portal's
    // corner; half-way along its 1-unit shaft, in GL units:
    float a = level.playerAngle * kPi / 180;
    // At 180 degrees the anchor is (4.5, 7.5), one tile up the map from the player. The direction
    // is taken from the player to the exit, (1.5, -5.5), not from the anchor.
    float ax = level.playerX - std::sin(a), ay = level.playerY + std::cos(a);
    float wx = level.exitX - level.playerX, wy = level.exitY - level.playerY;
    float len = std::sqrt(wx * wx + wy * wy);
    // The half unit is subtracted because tileSize is negative: a step toward larger map
    // coordinates is a step toward smaller GL coordinates.
    Rgb arrow = Seen(ax * t - 0.5f * wx / len, -1, ay * t - 0.5f * wy / len);
    EXPECT_GT(arrow.g, 0.6f);
    EXPECT_GT(arrow.g, arrow.r + 0.3f);
}

}  // namespace

// The cues: told nothing, the renderer draws what it always drew; told of
// a hit, it marks the edge toward where it came from for as long as the
// tint or until the attempt ends; the green floor underfoot shows as a
// band along the bottom; and
// "Map n of N" shows at a map's start, in the language's letters.
struct CueCase {
    const char* name;
    float angle;
    Harm harm;
    float fromX, fromY;  // the harm's source; the player stands at (2.5, 2.5)
    int edge;            // 0 top, 1 right, 2 bottom, 3 left; -1 no mark
};

class Cue : public Scene, public ::testing::WithParamInterface<CueCase> {};

// Eye-space points at the middle of each edge's mark, and of the band.
const float kEdgePoints[4][2] = {{0, 9.7f}, {9.7f, 0}, {0, -9.7f}, {-9.7f, 0}};

// A mark turns the edge's pixel orange over whatever lay there.
bool Marked(const Rgb& before, const Rgb& now)
{
    float change = std::fabs(now.r - before.r) + std::fabs(now.g - before.g) + std::fabs(now.b - before.b);
    return change > 0.15f && now.r > 0.6f && now.g > 0.3f && now.g < 0.75f && now.g > now.b + 0.25f;
}

// The band turns the bottom green over the tinted floor.
bool Banded(const Rgb& p)
{
    return p.g > p.r + 0.15f && p.g > 0.5f;
}

TEST_P(Cue, MarksTheEdgeTowardTheHitAndTheBottomForTheFloor)
{
    const CueCase& c = GetParam();
    FillLevel(level, {".....", ".....", "..@..", ".....", "....."});
    level.playerAngle = c.angle;
    // The tinted frame as it was before the cues were told of the harm.
    level.stressFlash = kFlashTicks;
    auto edges = [&]() {
        std::vector<Rgb> seen;
        for (const auto& e : kEdgePoints)
            seen.push_back(SeenInEyeSpace(e[0], e[1], -20));
        seen.push_back(SeenInEyeSpace(-7, -9.7f, -20));
        return seen;
    };
    DrawFrame();
    std::vector<Rgb> before = edges();
    std::vector<unsigned char> untold = ReadRegion(0, 0, 800, 600);

    game.renderer.cues.Harmed(level, c.harm, c.fromX, c.fromY);
    DrawFrame();
    std::vector<Rgb> now = edges();
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Marked(before[k], now[k]), k == c.edge);
    }
    EXPECT_FALSE(Banded(before[4]));
    EXPECT_EQ(Banded(now[4]), c.harm == Harm::Virus);

    // Gone at once when the attempt ends: the next map (or the same one
    // again) starts with no mark of the last one's harm, though the tint
    // fades on into it.
    const Cues told = game.renderer.cues;
    game.renderer.cues.AttemptOver();
    DrawFrame();
    EXPECT_EQ(Differences(ReadRegion(0, 0, 800, 600), untold), 0);
    game.renderer.cues = told;

    // Gone when the tint's time is: the frame is the one never told again.
    for (int t = 0; t < Cues::kHarmTicks; ++t)
        game.renderer.cues.Tick();
    EXPECT_FALSE(game.renderer.cues.Showing());
    DrawFrame();
    EXPECT_EQ(Differences(ReadRegion(0, 0, 800, 600), untold), 0);
}

// At heading 0 the player faces +y; its right is -x, its left +x.
INSTANTIATE_TEST_SUITE_P(
    Hits, Cue,
    ::testing::Values(CueCase{"SoulOnTheLeft", 0, Harm::Touch, 3.2f, 2.5f, 3},
                      CueCase{"SoulOnTheRight", 0, Harm::Touch, 1.8f, 2.6f, 1},
                      CueCase{"ShotFromAhead", 0, Harm::Shot, 2.5f, 4.5f, 0},
                      CueCase{"ShotFromBehind", 0, Harm::Shot, 2.4f, 0.5f, 2},
                      CueCase{"TurnedRightTheSameSoulIsBehind", 90, Harm::Touch, 3.2f, 2.5f, 2},
                      CueCase{"GreenFloorMarksNoEdge", 0, Harm::Virus, 2.5f, 2.5f, -1}),
    [](const ::testing::TestParamInfo<CueCase>& info) { return std::string(info.param.name); });

TEST_F(Scene, MapNumberShowsAtTheStartInTheLanguagesLetters)
{
    FillLevel(level, {".....", ".....", "..@..", ".....", "....."});
    // The text's rows, above the middle of the picture.
    const int left = 0, bottom = 330, width = 800, height = 60;
    DrawFrame();
    std::vector<unsigned char> none = ReadRegion(left, bottom, width, height);
    for (bool english : {true, false}) {
        SCOPED_TRACE(english);
        g_english = english;
        game.renderer.cues.MapStarted(3, 12);
        DrawFrame();
        std::vector<unsigned char> shown = ReadRegion(left, bottom, width, height);
        EXPECT_GT(Differences(shown, none), 200);
        // The same as the words printed alone where the cue prints them.
        ClearFrame();
        glDisable(GL_DEPTH_TEST);
        allegro_gl_printf(game.assets.font, -3.0f, 3.0f, -20.0f, makecol(255, 255, 255), "%s",
                          english ? "Map 3 of 12" : "MAP 3 OF 12");
        glEnable(GL_DEPTH_TEST);
        std::vector<unsigned char> alone = ReadRegion(left, bottom, width, height);
        EXPECT_LT(Differences(shown, alone), 40);
        for (int t = 0; t < Cues::kMapTicks; ++t)
            game.renderer.cues.Tick();
        DrawFrame();
        EXPECT_EQ(Differences(ReadRegion(left, bottom, width, height), none), 0);
    }
}
