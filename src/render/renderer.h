// Drawing the world: the tint of the player's state, the camera at the
// eye, the tile grid, the objects far to near and the display on top, with
// the textures of the assets. Drawing reads the world and changes nothing
// in it, so a frame may be drawn at any moment, as often as wanted.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/settings.h"
#include "render/visibility.h"
#include "sim/level.h"

class Assets;

// What the last Draw submitted: what the frame-rate tool reports.
struct FrameStats {
    int floors = 0;
    int walls = 0;
    int sprites = 0;
};

// What the picture says for a moment after an event, drawn over the
// scene: "Map n of N" at a map's start, a mark at the picture's edge toward
// the soul or the shot that hit, and a green band along the bottom while
// the floor underfoot is green. Fed by the game from the world's events and
// counted down by its ticks; the world never sees it, and a renderer that
// was told nothing draws the frames it always drew.
struct Cues {
    static constexpr int kMapTicks = 188;  // 3 s: long enough to read, gone before the first fork
    // As long as the tint the harm starts.
    static constexpr int kHarmTicks = kFlashTicks;

    // What a caption tells, for players who cannot hear the effects.
    enum class Heard { Nothing, SoulHit, WallHit, MapFinished };
    static constexpr int kCaptionTicks = 94;  // 1.5 s

    // The tally of the map just finished, in English, shown under the next
    // map's number and as long as it: read in a few seconds.
    static constexpr int kTallyTicks = 313;  // 5 s
    std::vector<std::string> tally;
    void ShowTally(std::vector<std::string> lines) { tally = std::move(lines); }
    // The map's number for kMapTicks, or with the tally for kTallyTicks.
    void MapStarted(int number, int count);
    // A caption for what was heard; shown only when captions are chosen.
    void Captioned(Heard what);
    void Harmed(const Level& level, Harm harm, float fromX, float fromY);
    // The attempt ended (a portal or a breakdown): what harmed the player
    // there marks nothing on the map that comes next.
    void AttemptOver();
    void Tick();
    // The edge a hit from (fromX, fromY) marks for a player at (x, y)
    // facing `angle`: 0 ahead (top), 1 right, 2 behind (bottom), 3 left.
    static int EdgeToward(float x, float y, float angle, float fromX, float fromY);
    bool Showing() const { return mapTicks > 0 || hitTicks > 0 || virusTicks > 0 || captionTicks > 0; }
    // The caption's text, in English, for what was heard.
    static const char* CaptionText(Heard what);

    int mapTicks = 0, mapNumber = 0, mapCount = 0;
    int hitTicks = 0;
    float hitX = 0, hitY = 0;  // where the last hit came from
    int virusTicks = 0;
    int captionTicks = 0;
    Heard heard = Heard::Nothing;
};

// A colour as the GL takes it, 0 to 1 a channel.
struct Colour {
    float r, g, b;
};

// The colours that tell harm from help, in the pair the player chose: the
// usual red and green, or orange and blue, which stay apart for the
// common colour-vision deficiencies (docs/accessibility.md).
struct Signals {
    Colour harm;  // the bar's empty end, a hit's border
    Colour help;  // the bar's full end, a pill's border
    Colour floor; // the band for the virus underfoot
    Colour virus; // the virus floor's tint, where the scene's is grey
    static Signals Of(bool apart);
};

// The scene's tint for the player's state, as the choices have it.
Colour SceneTint(const Level& level, const Accessibility& choices);

class Renderer {
public:
    Cues cues;
    // What the player chose to be shown; the defaults draw today's frames.
    Accessibility choices;
    explicit Renderer(const Assets& assets) : assets_(assets) {}

    // Draws the frame and changes nothing in the world.
    void Draw(const Level& level);

    FrameStats frameStats;
    // Draw skips the tiles and sprites that cannot show in the frame
    // (see visibility.h); the picture is the same either way. Off, it
    // submits everything, as the game always did, which is what the tests
    // compare against.
    bool cullHidden = true;
    ViewCulling culling;
    // Called, when set, before the world is drawn and before the display
    // on top of it: a wide window's world goes across it all while the
    // display stays in the 4:3 picture. Unset, both are drawn with the
    // viewport and the projection in force.
    void (*worldView)() = nullptr;
    void (*displayView)() = nullptr;

    // The pieces of a frame, each drawn with the GL state in force.
    void DrawTile(const Level& level, int x, int y, int index);
    void DrawFloor(const Level& level, int x, int y);
    void DrawWall(const Level& level, int x, int y, int type);
    void DrawBig(const Level& level, const Object& o, unsigned int texture);
    void DrawSmall(const Level& level, const Object& o, unsigned int texture);
    void DrawBullet(const Level& level, const Object& o);
    void DrawPower(unsigned int texture);
    void DrawHealth(const Level& level);
    void DrawDirectionTip(const Level& level);
    // The cues, in eye space with the identity modelview.
    void DrawCues(const Level& level);
    // Whether a corner of the tile's geometry lies outside the clip volume
    // of the matrix (projection times modelview, column-major).
    bool TileLeavesView(const Level& level, int x, int y, const float* clip) const;
    // Whether every tile replaces what lies behind it: opaque textures, a
    // colour of alpha 1 and the usual blending (or none).
    bool TilesReplace() const;
    // For tiles that replace: the depth test under which the seen tiles,
    // sent in the opposite of the grid's order, give the same picture; 0
    // when they are better sent in the grid's order (see DrawSeenTiles).
    unsigned int BackwardsDepthTest(const float* modelview) const;

    // A vertex of the tile grid as the GL takes it in an array
    // (GL_T2F_V3F): texture coordinates, then the position.
    struct GridVertex {
        float s, t, x, y, z;
    };
    // A tile's quads, the same vertices in the same order as DrawTile sends.
    void AppendTile(const Level& level, int x, int y, int index, std::vector<GridVertex>& out) const;

private:
    void DrawSeenTiles(const Level& level);
    // With the other pair: the scene's tint for a tile, the virus floor's
    // own for an infected one.
    void UseTileColour(bool virus) const;
    Colour sceneTint_{0, 0, 0};
    unsigned int TileTexture(const Level& level, int index) const;

    const Assets& assets_;
    // While culling: per tile in drawing order, whether its draw must go
    // through the GL's clipper (see DrawSeenTiles).
    std::vector<uint8_t> clipRoad_;
    // While culling: the seen tiles, in the order they go to the GL.
    std::vector<int> seenOrder_;
    // While culling: the seen tiles' vertices, and the draws they go in.
    struct GridDraw {
        unsigned int texture;
        int first, count;
    };
    std::vector<GridVertex> gridVertices_;
    std::vector<GridDraw> gridDraws_;
};
