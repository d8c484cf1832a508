/*
 * Draws floors, walls, sprites and the weapon icon and reads pixels back to check where each lands
 * and which texture it wears. The Geometry fixture gives the texture slots solid colours, so the
 * colour of a pixel tells which slot the renderer took, and black means that nothing was drawn
 * there. Where a test sets a camera, it does so before the draw call, and the camera must stay in
 * the modelview until the last pixel is read, because the helpers project points to find the pixel
 * to look at.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.h"
#include "game_rig.h"
#include "gl_probe.h"
#include "sim/level.h"

namespace {

// Colours of the test textures, 0 to 255, and the same as fractions.
const int kFloor[3] = {40, 200, 40};
const int kVirus[3] = {200, 40, 200};
const int kWall[3] = {230, 30, 30};
const int kWeak[3] = {30, 30, 230};
const int kBurst[3] = {230, 230, 30};
const int kShot[3] = {30, 230, 230};
const int kRed[3] = {230, 30, 30};
const int kGreen[3] = {30, 230, 30};
const int kBlue[3] = {30, 30, 230};
const int kWhite[3] = {230, 230, 230};

// Fog dims what lies a few units away by a few per cent.
::testing::AssertionResult Shows(const Rgb& got, const int c[3])
{
    // The tolerance of 0.08 is about 20 steps of 255. Floor and virus differ by 160 steps in each
    // channel (40 against 200), so one cannot be taken for the other.
    return ColourNear(got, c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 0.08f);
}

unsigned int Solid(const int c[3])
{
    return SolidTexture(c[0], c[1], c[2]);
}

Rgb EyePixel(double x, double y, double z)
{
    int px = 0, py = 0;
    // EXPECT rather than ASSERT, since the ASSERT macros return without a value and do not compile
    // in a function that returns one. After a failed projection the test goes on to the read,
    // hence the starting values of 0.
    EXPECT_TRUE(ProjectEyePoint(x, y, z, px, py));
    return ReadPixel(px, py);
}

// Unlike EyePixel, this takes GL world coordinates, so the answer depends on the camera that is
// current at the call.
Rgb WorldPixel(double x, double y, double z)
{
    int px = 0, py = 0;
    EXPECT_TRUE(ProjectPoint(x, y, z, px, py));
    return ReadPixel(px, py);
}

bool FrameIsBlack()
{
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    // One nonzero byte anywhere is enough to fail; there is no tolerance as in Shows.
    for (unsigned char c : ReadRegion(0, 0, view[2], view[3]))
        if (c != 0)
            return false;
    return true;
}

// The state the scene sets up for the primitives: texturing on with a
// white colour, the game's blend function, culling and depth test from
// start-up.
class Geometry : public ::testing::Test {
protected:
    void SetUp() override
    {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, 1);
        ClearFrame();
        game.assets.floorTexture = Solid(kFloor);
        game.assets.virusTexture = Solid(kVirus);
        game.assets.wallTexture = Solid(kWall);
        game.assets.weakWallTexture = Solid(kWeak);
        game.assets.burstTexture = Solid(kBurst);
        game.assets.shotTexture = Solid(kShot);
        FillLevel(level, {"..", ".."});
    }
    void TearDown() override
    {
        GLuint names[] = {game.assets.floorTexture, game.assets.virusTexture, game.assets.wallTexture,
                          game.assets.weakWallTexture, game.assets.burstTexture, game.assets.shotTexture};
        glDeleteTextures(6, names);
        ClearFrame();
    }

    // The camera the scene uses: the player's eye and heading.
    void PlayerCamera(float x, float y, float angle)
    {
        level.playerX = x;
        level.playerY = y;
        level.playerAngle = angle;
        glLoadIdentity();
        // OpenGL applies the last matrix first: the world moves until the eye is at the origin,
        // then turns about it. In the other order it would turn about the map's corner. A tile
        // counts as -3 GL units, so a player at 2.5 has the eye at GL -7.5.
        glRotatef(angle, 0, 1, 0);
        glTranslatef(-x * level.tileSize, 0, -y * level.tileSize);
    }

    // Must stay declared before level, which refers to a part of it: members are initialised in
    // the order of their declaration.
    LoadedGame game;
    Level& level = game.level;
};

void LookAt(double ex, double ey, double ez, double cx, double cy, double cz, double ux, double uy,
            double uz)
{
    // gluLookAt multiplies into the current matrix, so the tests that call this in a loop count on
    // ClearFrame to drop the previous camera as well as the picture.
    ClearFrame();
    gluLookAt(ex, ey, ez, cx, cy, cz, ux, uy, uz);
}

TEST_F(Geometry, FloorOfTileZeroCoversItsSquareSeenFromAbove)
{
    // Tile (0, 0) spans GL x and z from 0 to -3, at GL y -1.5.
    LookAt(-1.5, 8, -1.5, -1.5, -1.5, -1.5, 0, 0, -1);
    game.renderer.DrawFloor(level, 0, 0);
    // These points lie 0.15 inside the corners, the ones below 0.15 past the middle of each edge,
    // so the square can be off by no more than that. The camera's up is -z because it looks along
    // y, which cannot be up as well.
    const double inside[][2] = {{-0.15, -0.15}, {-2.85, -0.15}, {-0.15, -2.85}, {-2.85, -2.85}};
    for (const auto& p : inside)
        EXPECT_TRUE(Shows(WorldPixel(p[0], -1.5, p[1]), kFloor)) << p[0] << ", " << p[1];
    const double outside[][2] = {{0.15, -1.5}, {-3.15, -1.5}, {-1.5, 0.15}, {-1.5, -3.15}};
    for (const auto& p : outside)
        EXPECT_TRUE(IsBlack(WorldPixel(p[0], -1.5, p[1]))) << p[0] << ", " << p[1];
}

TEST_F(Geometry, FloorIsCulledFromBelow)
{
    // The eye is 7.5 units under the floor with the tile in the middle of the view, so a black
    // frame comes from culling and not from looking past the tile.
    LookAt(-1.5, -9, -1.5, -1.5, -1.5, -1.5, 0, 0, -1);
    game.renderer.DrawFloor(level, 0, 0);
    EXPECT_TRUE(FrameIsBlack());
}

TEST_F(Geometry, InfectedFloorShowsTheVirusUntilCleared)
{
    Tile& tile = level.tiles[level.toData(1, 1)];
    // The last step returns to the plain floor, so a renderer that kept the infected state of an
    // earlier draw would fail.
    const struct {
        bool infected;
        const int* colour;
    } steps[] = {{false, kFloor}, {true, kVirus}, {false, kFloor}};
    for (const auto& step : steps) {
        tile.infected = step.infected;
        LookAt(-4.5, 8, -4.5, -4.5, -1.5, -4.5, 0, 0, -1);
        game.renderer.DrawFloor(level, 1, 1);
        EXPECT_TRUE(Shows(WorldPixel(-4.5, -1.5, -4.5), step.colour)) << "infected " << step.infected;
    }
}

TEST_F(Geometry, FloorOutsideTheMapDrawsNothing)
{
    // The picture is as wide as the distance (a 3-unit wall fills half of it at 6 units). From
    // 13.5 units above the floor it takes in x and z from 3.75 to -9.75, so a square drawn next to
    // the map would show.
    LookAt(-3, 12, -3, -3, -1.5, -3, 0, 0, -1);
    const int cells[][2] = {{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {2, 2}, {-1, -1}};
    for (const auto& c : cells)
        game.renderer.DrawFloor(level, c[0], c[1]);
    EXPECT_TRUE(FrameIsBlack());
}

struct WallTypeCase {
    int type;
    const int* colour;
};

class WallTexture : public Geometry, public ::testing::WithParamInterface<WallTypeCase> {};

TEST_P(WallTexture, PlainWallOrBreakable)
{
    // Eye and block share x -1.5 and y 0, so the centre pixel (400, 300) falls in the middle of
    // the face at z 0.
    LookAt(-1.5, 0, 6, -1.5, 0, -1.5, 0, 1, 0);
    game.renderer.DrawWall(level, 0, 0, GetParam().type);
    EXPECT_TRUE(Shows(ReadPixel(400, 300), GetParam().colour));
}

// The bare 7 expects the weak wall's texture too, which would fail if DrawWall fell back to the
// plain wall.
INSTANTIATE_TEST_SUITE_P(Types, WallTexture,
                         ::testing::Values(WallTypeCase{TILE_WALL, kWall},
                                           WallTypeCase{TILE_WEAK_WALL, kWeak},
                                           WallTypeCase{7, kWeak}));

// A block at tile (0, 0) has its centre at GL (-1.5, 0, -1.5); each case
// looks at one side from 6 units out, where the face fills the middle of
// the picture.
struct WallSideCase {
    // The block spans 0 to -3 in x and z, so an eye at 6 is 6 units from the face at 0, and an eye
    // at -9 is 6 units from the face at -3.
    const char* name;
    double eyeX, eyeZ;
};

class WallSide : public Geometry, public ::testing::WithParamInterface<WallSideCase> {};

TEST_P(WallSide, ShowsTheWholeTextureUprightFromOutside)
{
    unsigned int texture = QuadrantTexture(kRed, kGreen, kBlue, kWhite);
    // Takes the place of the solid colour before the draw. Four different quadrants give away a
    // mirrored or upside-down face, which a single colour cannot.
    game.assets.wallTexture = texture;
    const WallSideCase& c = GetParam();
    LookAt(c.eyeX, 0, c.eyeZ, -1.5, 0, -1.5, 0, 1, 0);
    game.renderer.DrawWall(level, 0, 0, TILE_WALL);
    // The face spans the middle half of the picture both ways.
    EXPECT_TRUE(Shows(ReadPixel(300, 375), kRed));
    EXPECT_TRUE(Shows(ReadPixel(500, 375), kGreen));
    EXPECT_TRUE(Shows(ReadPixel(300, 225), kBlue));
    EXPECT_TRUE(Shows(ReadPixel(500, 225), kWhite));
    // Rows count from the bottom, and the face takes rows 150 to 450 of 600; 470 and 130 lie 20
    // rows beyond its edges.
    EXPECT_TRUE(IsBlack(ReadPixel(400, 470)));
    EXPECT_TRUE(IsBlack(ReadPixel(400, 130)));
    glDeleteTextures(1, &texture);
}

INSTANTIATE_TEST_SUITE_P(Sides, WallSide,
                         ::testing::Values(WallSideCase{"AtTileY", -1.5, 6.0},
                                           WallSideCase{"AtTileYPlusOne", -1.5, -9.0},
                                           WallSideCase{"AtTileX", 6.0, -1.5},
                                           WallSideCase{"AtTileXPlusOne", -9.0, -1.5}),
                         [](const ::testing::TestParamInfo<WallSideCase>& info) {
                             // gtest accepts only letters, digits and underscores here, and each
                             // name must be unique within the suite.
                             return std::string(info.param.name);
                         });

TEST_F(Geometry, WallBlockIsInvisibleFromInside)
{
    const double directions[][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    for (const auto& d : directions) {
        // From the block's centre each look meets the back of a face 1.5 units away, which has to
        // be culled.
        LookAt(-1.5, 0, -1.5, -1.5 + d[0], 0, -1.5 + d[1], 0, 1, 0);
        game.renderer.DrawWall(level, 0, 0, TILE_WALL);
        EXPECT_TRUE(FrameIsBlack()) << "looking along " << d[0] << ", " << d[1];
    }
}

// Every sprite stands two tiles ahead of the player, 6 GL units from the
// eye, whatever the heading.
struct SpriteCase {
    const char* name;
    float angle;
};

class Sprite : public Geometry, public ::testing::WithParamInterface<SpriteCase> {
protected:
    // Also sets the camera and the level's player, so it has to run before the draw; as an
    // argument of a draw call it does. At heading 90 the object is at tile (0.5, 2.5), a GL offset
    // of (6, 0) in x and z from the eye, which the camera's turn brings to (0, -6), straight
    // ahead.
    Object Ahead(int kind)
    {
        float a = GetParam().angle * static_cast<float>(M_PI) / 180.0f;
        PlayerCamera(2.5f, 2.5f, GetParam().angle);
        Object o;
        o.kind = kind;
        o.x = 2.5f - 2 * std::sin(a);
        o.y = 2.5f + 2 * std::cos(a);
        return o;
    }
};

TEST_P(Sprite, BigFacesTheCameraUprightAndOneTileWide)
{
    unsigned int texture = QuadrantTexture(kRed, kGreen, kBlue, kWhite);
    game.renderer.DrawBig(level, Ahead(KIND_MONSTER), texture);
    // The sprite is 3 units wide, so 0.75 is the middle of a quadrant and 1.7 lies 0.2 past the
    // edge.
    EXPECT_TRUE(Shows(EyePixel(-0.75, 0.75, -6), kRed));
    EXPECT_TRUE(Shows(EyePixel(0.75, 0.75, -6), kGreen));
    EXPECT_TRUE(Shows(EyePixel(-0.75, -0.75, -6), kBlue));
    EXPECT_TRUE(Shows(EyePixel(0.75, -0.75, -6), kWhite));
    EXPECT_TRUE(IsBlack(EyePixel(1.7, 0, -6)));
    EXPECT_TRUE(IsBlack(EyePixel(0, 1.7, -6)));
    EXPECT_TRUE(IsBlack(EyePixel(0, -1.7, -6)));
    glDeleteTextures(1, &texture);
}

TEST_P(Sprite, SmallStandsOnTheFloor)
{
    unsigned int texture = Solid(kRed);
    game.renderer.DrawSmall(level, Ahead(KIND_PILL), texture);
    // GL y from -1.5 (the floor) to -0.9, 0.6 wide.
    EXPECT_TRUE(Shows(EyePixel(0, -1.4, -6), kRed));
    // Half the width is 0.3, so 0.2 is on the sprite and 0.4 beside it; -1.0 and -0.8 lie 0.1 to
    // either side of the top edge.
    EXPECT_TRUE(Shows(EyePixel(0.2, -1.0, -6), kRed));
    EXPECT_TRUE(IsBlack(EyePixel(0, -0.8, -6)));
    EXPECT_TRUE(IsBlack(EyePixel(0.4, -1.2, -6)));
    EXPECT_TRUE(IsBlack(EyePixel(0, 0, -6)));
    glDeleteTextures(1, &texture);
}

TEST_P(Sprite, BulletAtEyeHeightWithTheTextureOfItsKind)
{
    const struct {
        int kind;
        const int* colour;
    } kinds[] = {{KIND_BURST, kBurst}, {KIND_SHOT, kShot}};
    for (const auto& k : kinds) {
        // Wipes the bullet of the previous kind. DrawBullet is given no texture and has to choose
        // it from the object's kind.
        ClearFrame();
        game.renderer.DrawBullet(level, Ahead(k.kind));
        EXPECT_TRUE(Shows(EyePixel(0, 0, -6), k.colour)) << "kind " << k.kind;
        EXPECT_TRUE(Shows(EyePixel(-0.25, 0.25, -6), k.colour)) << "kind " << k.kind;
        EXPECT_TRUE(IsBlack(EyePixel(0, 0.4, -6))) << "kind " << k.kind;
        EXPECT_TRUE(IsBlack(EyePixel(0.4, 0, -6))) << "kind " << k.kind;
    }
}

// At heading 0 a sprite turned by the wrong sign of the angle would still look right. At 225 it
// would be 450 degrees off, which is edge-on, and at -30 it would be 60 off.
INSTANTIATE_TEST_SUITE_P(Headings, Sprite,
                         ::testing::Values(SpriteCase{"Zero", 0}, SpriteCase{"Ninety", 90},
                                           SpriteCase{"TwoTwentyFive", 225},
                                           SpriteCase{"MinusThirty", -30}),
                         [](const ::testing::TestParamInfo<SpriteCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Geometry, SpritesLeaveTheModelviewAsTheyFoundIt)
{
    // An odd place and heading make the matrix differ from the identity, so a draw method that
    // ended by resetting it would be noticed.
    PlayerCamera(1.0f, 4.0f, 37.0f);
    GLfloat before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    Object o;
    o.x = 1.2f;
    o.y = 5.0f;
    game.renderer.DrawBig(level, o, game.assets.wallTexture);
    game.renderer.DrawSmall(level, o, game.assets.wallTexture);
    game.renderer.DrawBullet(level, o);
    game.renderer.DrawPower(game.assets.wallTexture);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(after[i], before[i]) << "element " << i;
}

TEST_F(Geometry, WeaponIconSitsLowLeftInEyeSpace)
{
    unsigned int texture = Solid(kGreen);
    // Wherever the player stands: the icon ignores the world.
    level.playerAngle = 140;
    game.renderer.DrawPower(texture);
    EXPECT_TRUE(Shows(EyePixel(-2, -2, -5), kGreen));
    EXPECT_TRUE(Shows(EyePixel(-1.75, -2.25, -5), kGreen));
    EXPECT_TRUE(IsBlack(EyePixel(-2, -1.6, -5)));
    EXPECT_TRUE(IsBlack(EyePixel(-1.6, -2, -5)));
    int px, py;
    // ASSERT stops the test here, because px and py have no value if the projection fails. Five
    // units away the picture reaches 2.5 units from its centre, so -2 lands at pixel (80, 60),
    // well inside the lower left quarter marks of 200 and 150.
    ASSERT_TRUE(ProjectEyePoint(-2, -2, -5, px, py));
    EXPECT_LT(px, 200);
    EXPECT_LT(py, 150);
    glDeleteTextures(1, &texture);
}

}  // namespace
