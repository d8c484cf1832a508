// The view's rays without a window: the camera stands at the player and
// looks along the heading; a player's leaning sees neither behind a wall
// nor past the fog, where the renderer's leans toward drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixtures.h"
#include "sim/level.h"
#include "sim/view.h"

namespace {

// GL units per tile.
const double kTile = -Level::tileSize;

TEST(View, CameraStandsAtThePlayerLookingAlongTheHeading)
{
    Level level;
    FillLevel(level, std::vector<std::string>(12, std::string(12, '.')));
    for (float angle : {0.0f, 37.5f, 90.0f, 180.0f, -123.0f, 721.0f}) {
        SCOPED_TRACE(angle);
        level.playerX = 4.3f;
        level.playerY = 6.7f;
        level.playerAngle = angle;
        ViewCamera camera = CameraAtPlayer(level);
        ViewRays rays;
        ASSERT_TRUE(rays.Cast(level, camera, GameProjection(), true, true, ViewRays::Leaning::TowardSeen));
        EXPECT_NEAR(rays.EyeX(), 4.3, 1e-5);
        EXPECT_NEAR(rays.EyeY(), 6.7, 1e-5);
        // Depth is the world's own distance along the view; the side the
        // player steps to with "step left" is the left of the picture.
        double a = angle * M_PI / 180.0;
        for (auto p : {std::pair<float, float>{7.0f, 2.0f}, {1.5f, 9.25f}, {4.3f, 6.7f}}) {
            double depth = camera.ad * p.first + camera.bd * p.second + camera.cd;
            EXPECT_NEAR(depth, kTile * level.zDist(p.first, p.second), 1e-4);
        }
        double leftX = 4.3 + std::cos(a), leftY = 6.7 + std::sin(a);
        EXPECT_NEAR(camera.ax * leftX + camera.bx * leftY + camera.cx, -kTile, 1e-4);
    }
}

TEST(View, APlayerSeesNeitherBehindAWallNorPastTheFog)
{
    // Looking down the map at a block of wall two tiles ahead...
    const std::vector<std::string> block = {"#########", "#...@...#", "#.......#", "#..###..#",
                                            "#.......#", "#.......#", "#########"};
    // ...and down a hall 40 tiles long.
    std::vector<std::string> hall = {"#####", "#.@.#"};
    for (int y = 2; y < 42; ++y)
        hall.push_back("#...#");
    hall.push_back("#####");
    struct Case {
        const char* what;
        const std::vector<std::string>& rows;
        int x, y;
        bool seen, drawn;
    } cases[] = {
        {"floor in front", block, 4, 2, true, true},
        {"the wall's face", block, 4, 3, true, true},
        {"right behind it: drawn to be safe, never seen", block, 4, 4, false, true},
        {"farther behind it", block, 4, 5, false, false},
        {"behind the eye: drawn as its neighbour", block, 4, 0, false, true},
        {"down the hall", hall, 2, 12, true, true},
        {"17.5 tiles away: a quarter of the colour is left", hall, 2, 19, true, true},
        {"20.5 tiles away: lost in the fog", hall, 2, 22, false, true},
    };
    ViewProjection fogged = GameProjection();
    fogged.far = FogSightDepth();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level level;
        FillLevel(level, c.rows);
        ViewRays seen, drawn;
        ASSERT_TRUE(seen.Cast(level, CameraAtPlayer(level), fogged, true, true, ViewRays::Leaning::TowardSeen));
        ASSERT_TRUE(drawn.Cast(level, CameraAtPlayer(level), GameProjection(), true, true,
                               ViewRays::Leaning::TowardDrawing));
        EXPECT_EQ(seen.TileVisible(level.toData(c.x, c.y)), c.seen);
        EXPECT_EQ(drawn.TileVisible(level.toData(c.x, c.y)), c.drawn);
        // A soul standing on the floor there shows as the tile does.
        if (level.tiles[level.toData(c.x, c.y)].type == TILE_FLOOR) {
            EXPECT_EQ(seen.SpriteVisible(c.x + 0.5f, c.y + 0.5f, 0.5f), c.seen);
        }
    }
    // The game's fog (density 0.02) leaves a quarter of the colour there.
    double fog = 0.02 * FogSightDepth();
    EXPECT_NEAR(std::exp(-fog * fog), 0.25, 1e-6);
}

// A wide window's view reaches farther to the sides, as high as ever: the
// tiles three ahead and three to either side show in a 21:9 window's view,
// not in a 16:9 one's nor in the picture's.
TEST(View, AWideViewSeesFartherToTheSides)
{
    Level level;
    FillLevel(level, {"###########", "#....@....#", "#.........#", "#.........#", "#.........#",
                      "#.........#", "###########"});
    struct Case {
        double widen;
        bool sides;
    } cases[] = {{1.0, false}, {4.0 / 3.0, false}, {16.0 / 9.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widen);
        ViewProjection projection = GameProjection(c.widen);
        EXPECT_EQ(projection.viewWidth, std::round(800 * c.widen));
        ViewRays rays;
        ASSERT_TRUE(rays.Cast(level, CameraAtPlayer(level), projection, true, true, ViewRays::Leaning::TowardSeen));
        EXPECT_TRUE(rays.TileVisible(level.toData(5, 4)));
        EXPECT_EQ(rays.TileVisible(level.toData(2, 4)), c.sides);
        EXPECT_EQ(rays.TileVisible(level.toData(8, 4)), c.sides);
    }
}

}  // namespace
