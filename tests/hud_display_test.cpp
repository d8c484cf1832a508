#include <gtest/gtest.h>

#include <cmath>

#include "game_rig.h"
#include "gl_probe.h"
#include "sim/level.h"

namespace {

const float kPi = static_cast<float>(M_PI);

// The pixel showing eye-space point (x, y) on the plane three units ahead,
// where the bar lies.
Rgb EyePixelOf(float x, float y)
{
    int px = 0, py = 0;
    EXPECT_TRUE(ProjectEyePoint(x, y, -3, px, py));
    return ReadPixel(px, py);
}

// The overlay state the scene draws the display elements in.
class Hud : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearFrame();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR);
    }
    void TearDown() override
    {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        glLineWidth(1);
        glColor4f(1, 1, 1, 1);
        ClearFrame();
    }

    // The scene's camera at the player's eye.
    void PlayerCamera()
    {
        glLoadIdentity();
        glRotatef(level.playerAngle, 0, 1, 0);
        glTranslatef(-level.playerX * level.tileSize, 0, -level.playerY * level.tileSize);
    }

    LoadedGame game;
    Level& level = game.level;
};

struct BarCase {
    const char* name;
    float calmness;
    float angle;
};

class Bar : public Hud, public ::testing::WithParamInterface<BarCase> {};

// What the player sees along the bar at local x: the dark background shading
// from red to green, and over it, up to the fill's edge, the fill shading
// from red to green as bright as the calmness, added as source plus
// destination times one minus source.
Rgb ExpectedBar(float x, float c)
{
    float t = (x + 0.6f) / 1.8f;
    Rgb back{0.2f * (1 - t), 0.2f * t, 0};
    float edge = -0.6f + 1.8f * c;
    if (x >= edge)
        return back;
    float u = (x + 0.6f) / (1.8f * c);
    Rgb fill{1 - u, c * u, 0};
    return Rgb{fill.r + back.r * (1 - fill.r), fill.g + back.g * (1 - fill.g), 0};
}

TEST_P(Bar, FillReachesAcrossInProportionToCalmness)
{
    const BarCase& c = GetParam();
    level.playerX = 3.25f;
    level.playerY = 1.5f;
    level.playerAngle = c.angle;
    level.calmness = c.calmness;
    PlayerCamera();
    GLfloat before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    game.renderer.DrawHealth(level);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        ASSERT_FLOAT_EQ(after[i], before[i]);

    // The bar lies three units straight ahead of the eye whatever the
    // heading, from x -0.6 to 1.2 and y 1.2 to 1.29.
    float edge = -0.6f + 1.8f * c.calmness;
    for (float x = -0.55f; x < 1.2f; x += 0.05f) {
        if (std::abs(x - edge) < 0.04f)
            continue;
        Rgb want = ExpectedBar(x, c.calmness);
        EXPECT_TRUE(ColourNear(EyePixelOf(x, 1.245f), want.r, want.g, want.b)) << "x " << x;
    }
    EXPECT_TRUE(IsBlack(EyePixelOf(0.3f, 1.32f)));
    EXPECT_TRUE(IsBlack(EyePixelOf(0.3f, 1.17f)));
    EXPECT_TRUE(IsBlack(EyePixelOf(-0.65f, 1.245f)));
    EXPECT_TRUE(IsBlack(EyePixelOf(1.25f, 1.245f)));
}

INSTANTIATE_TEST_SUITE_P(Calmness, Bar,
                         ::testing::Values(BarCase{"Full", 1.0f, 0}, BarCase{"Half", 0.5f, 0},
                                           BarCase{"Empty", 0.0f, 0},
                                           BarCase{"QuarterTurned", 0.25f, 90},
                                           BarCase{"FullTurned", 1.0f, 213},
                                           BarCase{"HalfTurnedBack", 0.5f, -140}),
                         [](const ::testing::TestParamInfo<BarCase>& info) {
                             return std::string(info.param.name);
                         });

struct ArrowCase {
    const char* name;
    float playerX, playerY, angle;
    int exitX, exitY;
};

class Arrow : public Hud, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(Arrow, PointsFromTheAnchorTowardTheExit)
{
    const ArrowCase& c = GetParam();
    level.playerX = c.playerX;
    level.playerY = c.playerY;
    level.playerAngle = c.angle;
    level.exitX = c.exitX;
    level.exitY = c.exitY;
    const float t = level.tileSize;

    // The anchor, one tile ahead of the player, and the way to the exit, both
    // in GL x and z.
    float a = c.angle * kPi / 180;
    float anchorX = (c.playerX - std::sin(a)) * t;
    float anchorZ = (c.playerY + std::cos(a)) * t;
    float dx = c.exitX - c.playerX, dy = c.exitY - c.playerY;
    float length = std::sqrt(dx * dx + dy * dy);
    float wayX = dx / length * (t < 0 ? -1 : 1), wayZ = dy / length * (t < 0 ? -1 : 1);
    float sideX = -wayZ, sideZ = wayX;

    // Look straight down on the anchor from above.
    gluLookAt(anchorX, 5, anchorZ, anchorX, -1, anchorZ, 0, 0, -1);
    GLfloat before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    game.renderer.DrawDirectionTip(level);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);

    auto at = [&](float along, float across) {
        int px = 0, py = 0;
        EXPECT_TRUE(ProjectPoint(anchorX + along * wayX + across * sideX, -1,
                                 anchorZ + along * wayZ + across * sideZ, px, py));
        return ReadPixel(px, py);
    };
    const float onArrow[][2] = {{0.05f, 0}, {0.5f, 0}, {0.95f, 0}, {0.75f, 0.25f}, {0.75f, -0.25f}};
    for (const auto& p : onArrow)
        EXPECT_TRUE(ColourNear(at(p[0], p[1]), 0, 0.7f, 0)) << p[0] << ", " << p[1];
    const float offArrow[][2] = {{-0.5f, 0},     {1.2f, 0},       {-0.75f, 0.25f},
                                 {-0.75f, -0.25f}, {0.25f, 0.5f}, {0.25f, -0.5f}};
    for (const auto& p : offArrow)
        EXPECT_TRUE(IsBlack(at(p[0], p[1]))) << p[0] << ", " << p[1];

    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(after[i], before[i]);
    GLfloat colour[4], width = 0;
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f);
    EXPECT_EQ(width, 6.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Exits, Arrow,
    ::testing::Values(
        // Straight ahead toward decreasing tile y: the heading is 0 and the
        // arrow turns by -90 degrees.
        ArrowCase{"StraightAheadInMinusY", 2.0f, 6.0f, 180, 2, 2},
        ArrowCase{"Behind", 5.0f, 5.0f, 0, 5, 1},
        ArrowCase{"ToTheSide", 2.5f, 5.0f, 90, 9, 5},
        ArrowCase{"Diagonal", 3.5f, 3.5f, 30, 0, 7}),
    [](const ::testing::TestParamInfo<ArrowCase>& info) { return std::string(info.param.name); });

// The arrow is as wide against the picture at any size: its line width goes
// with the viewport's height, so a picture half as high shows it with a
// quarter of the pixels (half as long, half as wide) where an unscaled
// width would give it half.
TEST_F(Hud, ArrowScalesWithThePicture)
{
    level.playerX = 5.0f;
    level.playerY = 5.0f;
    level.playerAngle = 0;
    level.exitX = 5;
    level.exitY = 1;
    const float t = level.tileSize;
    auto greenPixels = [&](int height) {
        ClearFrame();
        glViewport(0, 0, height * 4 / 3, height);
        glLoadIdentity();
        // Straight down on the anchor from above.
        gluLookAt(5.0f * t, 5, 6.0f * t, 5.0f * t, -1, 6.0f * t, 0, 0, -1);
        game.renderer.DrawDirectionTip(level);
        GLfloat width = 0;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_FLOAT_EQ(width, 6.0f * height / 600) << height;
        std::vector<unsigned char> rgb = ReadRegion(0, 0, 800, 600);
        int green = 0;
        for (size_t i = 0; i < rgb.size(); i += 3)
            green += rgb[i + 1] > 60;
        return green;
    };
    int full = greenPixels(600), half = greenPixels(300);
    greenPixels(900);
    glViewport(0, 0, 800, 600);
    ASSERT_GT(full, 500);
    EXPECT_NEAR(static_cast<double>(half) / full, 0.25, 0.06) << half << " of " << full;
}

}  // namespace
