// Culling may only skip what cannot be seen: every shipped map and two
// generated ones, from many poses (the start, all round, random places and
// headings, pressed against walls, on tile edges looking along the grid,
// tinted and faded), drawn with culling off (everything, as the game drew
// before it culled) and on in the same process, give the same bytes in
// every pixel. No allowance is made for rounding: the renderer keeps every
// seen tile on the road through the GL that it took when everything was
// drawn (see Renderer::DrawSeenTiles), so any difference is a fault.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "fixtures.h"
#include "game_rig.h"
#include "gl_probe.h"
#include "sim/level.h"
#include "sim/view.h"
#include "stress_map.h"

namespace {

struct Pose {
    float x, y, angle;
};

bool Floor(const Level& level, int x, int y)
{
    int index = level.toData(x, y);
    return index >= 0 && level.tiles[index].type == TILE_FLOOR;
}

// Poses from a generator of their own, so rand() is left alone.
std::vector<Pose> PosesFor(const Level& level, unsigned seed, int random)
{
    std::vector<Pose> poses;
    for (int k = 0; k < 8; ++k)
        poses.push_back({level.playerX, level.playerY, k * 45.0f});
    uint32_t state = seed;
    auto draw = [&](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    std::vector<std::pair<int, int>> floor;
    for (int y = 0; y < level.height; ++y)
        for (int x = 0; x < level.width; ++x)
            if (Floor(level, x, y))
                floor.push_back({x, y});
    for (int i = 0; i < random && !floor.empty(); ++i) {
        std::pair<int, int> tile = floor[draw(static_cast<uint32_t>(floor.size()))];
        float x = tile.first + 0.05f + draw(900) / 1000.0f;
        float y = tile.second + 0.05f + draw(900) / 1000.0f;
        float angle = draw(36000) / 100.0f - 90.0f;
        switch (i % 4) {
        case 0:
            // Pressed against whatever is west of the tile, nearer than a
            // body allows, looking along it.
            x = tile.first + 0.02f;
            angle = draw(2) ? 0.0f : 180.0f;
            break;
        case 1:
            // On a tile edge, looking along the grid.
            x = static_cast<float>(tile.first);
            y = tile.second + 0.5f;
            angle = 90.0f * draw(4);
            break;
        default:
            break;
        }
        poses.push_back({x, y, angle});
    }
    return poses;
}

class Culling : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
        ASSERT_EQ(chdir(SOURCE_DIR), 0);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, 1);
        GLint alphaBits = 0;
        glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
        format = alphaBits > 0 ? GL_RGBA : GL_RGB;
    }
    void TearDown() override
    {
        ClearFrame();
        ASSERT_EQ(chdir(oldDir), 0);
    }

    std::vector<unsigned char> Frame(LoadedGame& game, bool cull)
    {
        game.renderer.cullHidden = cull;
        ClearFrame();
        game.renderer.Draw(game.level);
        glFinish();
        GLint view[4];
        glGetIntegerv(GL_VIEWPORT, view);
        std::vector<unsigned char> pixels(static_cast<size_t>(view[2]) * view[3] * BytesPerPixel());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, view[2], view[3], format, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    int BytesPerPixel() const { return format == GL_RGBA ? 4 : 3; }

    // How two frames differ: the pixels that differ at all, the largest
    // difference in any channel, and the most channels one pixel differs in.
    struct Drift {
        int pixels = 0;
        int largest = 0;
        int channels = 0;
        void Widen(const Drift& d)
        {
            pixels = std::max(pixels, d.pixels);
            largest = std::max(largest, d.largest);
            channels = std::max(channels, d.channels);
        }
    };
    Drift Measure(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) const
    {
        Drift drift;
        const size_t step = BytesPerPixel();
        for (size_t p = 0; p + step <= a.size(); p += step) {
            int channels = 0;
            for (size_t c = 0; c < step; ++c) {
                int d = std::abs(a[p + c] - b[p + c]);
                channels += d != 0;
                drift.largest = std::max(drift.largest, d);
            }
            drift.pixels += channels != 0;
            drift.channels = std::max(drift.channels, channels);
        }
        return drift;
    }

    // Culling against drawing everything: every byte the same. A frame that
    // differs is reported with how much.
    void Check(const std::vector<unsigned char>& all, const std::vector<unsigned char>& culled,
               const std::string& where)
    {
        if (all == culled)
            return;
        Drift d = Measure(all, culled);
        ADD_FAILURE() << where << ": " << d.pixels << " pixels differ, by up to " << d.largest
                      << " in a channel, in up to " << d.channels << " channels of a pixel";
        ++differing;
        largest.Widen(d);
    }

    // Draws every pose both ways; counts frames and the tiles culling left
    // out.
    void Compare(LoadedGame& game, const std::string& name, const std::vector<Pose>& poses)
    {
        Level& level = game.level;
        const FrameStats& stats = game.renderer.frameStats;
        for (size_t i = 0; i < poses.size(); ++i) {
            const Pose& pose = poses[i];
            level.playerX = pose.x;
            level.playerY = pose.y;
            level.playerAngle = pose.angle;
            // Now and then a tinted or fading picture.
            level.stressFlash = i % 5 == 2 ? 30 : 0;
            level.calmness = i % 7 == 3 ? 0.0f : 1.0f;
            level.deathTimer = i % 7 == 3 ? 120 : 200;
            std::vector<unsigned char> all = Frame(game, false);
            int submitted = stats.floors + stats.walls;
            std::vector<unsigned char> culled = Frame(game, true);
            skipped += submitted - (stats.floors + stats.walls);
            shown += stats.floors + stats.walls;
            ++frames;
            std::ostringstream where;
            where << name << ": pose (" << pose.x << ", " << pose.y << ", " << pose.angle << ")";
            Check(all, culled, where.str());
        }
    }

    char oldDir[4096];
    GLenum format = GL_RGB;
    ScopedSettings settings;
    int frames = 0;
    long skipped = 0, shown = 0;
    int differing = 0;
    Drift largest;
};

TEST_F(Culling, ChangesNoPixelOnAnyMap)
{
    try {
        LoadedGame game("data/level.txt");
        Level& level = game.level;
        std::vector<std::string> maps(level.maps.begin(), level.maps.end());
        for (size_t n = 0; n < maps.size(); ++n) {
            level.NextMap();
            Compare(game, maps[n], PosesFor(level, static_cast<unsigned>(n + 1), 16));
        }
        for (int side : {24, 64}) {
            StressMap map = GenerateStressMap(StressSpecForSize(side, side, 3));
            StressMapFile file(map);
            LoadStressLevel(level, file.path(), map);
            Compare(game, "stress " + std::to_string(side), PosesFor(level, 100 + side, side == 64 ? 24 : 16));
        }
    } catch (const GameError& error) {
        FAIL() << error.text;
    }
    printf("%d frames compared byte for byte; culling drew %ld tiles and skipped %ld; %d frames differ, the "
           "largest difference: %d pixels, %d in a channel\n",
           frames, shown, skipped, differing, largest.pixels, largest.largest);
    // Culling did skip a good part: the comparison is not between two
    // pictures drawn the same way.
    EXPECT_GT(skipped, shown);
}

// The headless tools reckon what a frame shows with the camera worked out
// from the world and the game's projection as constants: those are the
// numbers the renderer reads off the GL, and the rays cast from them mark
// the same tiles.
TEST_F(Culling, TheWorldsCameraIsTheOneTheRendererReads)
{
    try {
        LoadedGame game("data/level.txt");
        Level& level = game.level;
        game.renderer.cullHidden = true;
        int compared = 0;
        for (size_t n = 0; n < level.maps.size(); ++n) {
            level.NextMap();
            for (const Pose& pose : PosesFor(level, static_cast<unsigned>(n + 1), 8)) {
                SCOPED_TRACE(std::to_string(n + 1) + ": " + std::to_string(pose.x) + ", " + std::to_string(pose.y) +
                             ", " + std::to_string(pose.angle));
                level.playerX = pose.x;
                level.playerY = pose.y;
                level.playerAngle = pose.angle;
                Frame(game, true);
                const ViewCamera& read = game.renderer.culling.Camera();
                ViewCamera worked = CameraAtPlayer(level);
                for (auto pair : {std::make_pair(read.ax, worked.ax), std::make_pair(read.bx, worked.bx),
                                  std::make_pair(read.cx, worked.cx), std::make_pair(read.ad, worked.ad),
                                  std::make_pair(read.bd, worked.bd), std::make_pair(read.cd, worked.cd)})
                    EXPECT_NEAR(pair.first, pair.second, 1e-4);
                const ViewProjection& projection = game.renderer.culling.Projection();
                const ViewProjection expected = GameProjection();
                EXPECT_NEAR(projection.p0, expected.p0, 1e-6);
                EXPECT_NEAR(projection.p8, expected.p8, 1e-6);
                EXPECT_NEAR(projection.near, expected.near, 1e-4);
                EXPECT_NEAR(projection.far, expected.far, 1e-2);
                EXPECT_EQ(projection.viewWidth, expected.viewWidth);
                // On a tile's edge the GL's rounding of the camera decides
                // which tile the eye stands in, and with it which tiles
                // count as the eye's neighbours.
                if (pose.x == std::floor(pose.x) || pose.y == std::floor(pose.y))
                    continue;
                ViewRays rays;
                ASSERT_TRUE(rays.Cast(level, worked, GameProjection(), true, true, ViewRays::Leaning::TowardDrawing));
                ++compared;
                int differ = 0;
                for (int i = 0; i < level.width * level.height; ++i)
                    differ += rays.TileVisible(i) != game.renderer.culling.TileVisible(i);
                EXPECT_EQ(differ, 0);
            }
        }
        EXPECT_GT(compared, 50);
    } catch (const GameError& error) {
        FAIL() << error.text;
    }
}

// A wall texture with see-through texels hides nothing: the floor behind
// such a wall is drawn, and the picture is the same as without culling,
// whichever way the tiles are sent.
TEST_F(Culling, SeeThroughWallsHideNothing)
{
    LoadedGame game;
    Level& level = game.level;
    game.assets.font = allegro_gl_convert_allegro_font(::font, AGL_FONT_TYPE_TEXTURED, 16.0);
    std::vector<std::string> rows(14, std::string(9, '.'));
    rows[5] = "#########";
    rows[1][4] = '@';
    FillLevel(level, rows);
    std::vector<unsigned int> textures = {SolidTexture(200, 200, 200), SolidTexture(90, 90, 90)};
    BITMAP* holed = create_bitmap_ex(32, 16, 16);
    clear_to_color(holed, makecol32(90, 90, 90));
    rectfill(holed, 4, 4, 11, 11, makecol32(255, 0, 255));
    textures.push_back(allegro_gl_make_masked_texture(holed));
    destroy_bitmap(holed);
    game.assets.floorTexture = game.assets.virusTexture = game.assets.weakWallTexture = textures[0];

    auto floorsDrawn = [&](unsigned int wall) {
        game.assets.wallTexture = wall;
        std::vector<unsigned char> all = Frame(game, false);
        std::vector<unsigned char> culled = Frame(game, true);
        Check(all, culled, "wall texture " + std::to_string(wall));
        return game.renderer.frameStats.floors;
    };
    // From both sides: the tiles go to the GL in the grid's order from one
    // and in the opposite order from the other.
    struct View {
        float y, turn;
        int rowsPast;
    };
    const float heading = level.playerAngle;
    for (View view : {View{level.playerY, 0, 8}, View{12.5f, 180, 5}}) {
        SCOPED_TRACE(view.turn);
        level.playerY = view.y;
        level.playerAngle = heading + view.turn;
        int behindSolid = floorsDrawn(textures[1]);
        int behindHoled = floorsDrawn(textures[2]);
        // The rows past the wall are drawn only when the wall has holes.
        EXPECT_GE(behindHoled - behindSolid, view.rowsPast * 5);
    }
    glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
}

}  // namespace
