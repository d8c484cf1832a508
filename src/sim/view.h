// What a picture from the player's eye can show: the tiles and sprites
// that one frame, drawn with the game's projection, camera and fog, can
// put on the screen. The renderer uses it to skip what cannot show
// (render/visibility.h reads the camera off the GL and adds what the
// textures say); the headless tools use it to know what a player has seen,
// with the camera taken from the world. No GL here: the numbers of the
// projection and the fog are the game's constants, which the platform's
// start-up hands to the GL.
//
// The camera only turns about the vertical axis and stands half-way up
// the walls, and everything in the world lies between the floor and the
// wall tops. So all that a column of pixels shows lies in one vertical
// plane through the eye, and once that plane meets the face of a wall
// block, nothing farther along it can show above, below or through that
// face: the face covers the column from above to below anything behind
// it, and its depth hides the rest. One ray per pixel column, walked over
// the tile grid, therefore finds every tile the column can show: those it
// crosses before the first wall face, and that face's tile.
#pragma once

#include <cstdint>
#include <vector>

struct WorldState;

// The projection the game draws with: a square frustum (at eye depth 2 the
// view spans -1 to 1 both ways, which is where the menus draw) on the
// game's picture, 800 pixels wide (platform/display.h). A bigger window
// shows the same picture scaled, and the renderer then casts a ray per
// column of it: the same view, sampled more finely.
constexpr double kFrustumHalf = 0.25;
constexpr double kNearPlane = 0.5;
constexpr double kFarPlane = 100.0;
constexpr int kPictureColumns = 800;

// The fog: black, GL_EXP2, so a thing at eye depth z (GL units) keeps
// exp(-(density z)^2) of its colour: about 70 % at 10 tiles and 4 % at 30.
// Start and end do nothing in this mode but are set all the same.
constexpr float kFogDensity = 0.02f;
constexpr float kFogStart = 50.0f;
constexpr float kFogEnd = 150.0f;

// Tile units to eye space, in GL units: a point (x, y) lies `across` to the
// right of the eye's axis and `depth` ahead of the eye (depth grows away
// from the eye).
struct ViewCamera {
    double ax = 0, bx = 0, cx = 0;  // across = ax x + bx y + cx
    double ad = 0, bd = 0, cd = 0;  // depth = ad x + bd y + cd
};

// The camera the renderer places at the player's eye (a turn by the
// heading, then a move to the player), worked out from the world.
ViewCamera CameraAtPlayer(const WorldState& world);

// The x terms of a frustum projection and the viewport's columns.
struct ViewProjection {
    double p0 = 0, p8 = 0;         // window x = (p0 across / depth - p8 + 1) / 2 * width
    double near = 0, far = 0;      // depths, GL units
    double viewWidth = 0;          // columns
};

// The game's frustum on the game's window; widened (a wide window's world,
// platform/display.h), as high and `widen` times as wide, over as many
// more columns.
ViewProjection GameProjection(double widen = 1);

// The depth up to which the game's fog leaves a thing a quarter of its
// colour or more: about 59 GL units, 20 tiles. A player who did not know
// the map is taken to make out what lies nearer than that and nothing
// beyond: past it the grey of the floor and the walls (0.6 of the
// texture's colour) is down to a few steps of the 8-bit scale over the
// black of the fog.
double FogSightDepth();
constexpr double kSeenColourShare = 0.25;

class ViewRays {
public:
    // What the walk makes of the margins of rounding.
    enum class Leaning {
        // The renderer's: every choice leans toward drawing. A ray counts
        // the tiles within a thousandth of a tile on either side of it, a
        // face hit near its edge does not stop it, it goes on for one tile
        // past the face it stops at, and the eye's own tile and its
        // neighbours count whatever the rays do. What is skipped surely
        // does not show.
        TowardDrawing,
        // A player's: only what surely shows. A ray counts the tiles it
        // crosses and stops at the first wall face it meets; a sprite
        // shows when some pixel column sees its centre's depth. Nothing
        // behind a wall counts.
        TowardSeen,
    };

    // Casts one ray per pixel column of the projection from the camera over
    // the world's tiles. Walls stop rays as the two flags say (a wall with
    // see-through texels shows what lies behind it). Returns false when
    // the camera cannot be inverted; then nothing was worked out.
    bool Cast(const WorldState& world, const ViewCamera& camera, const ViewProjection& projection,
              bool wallsStop, bool weakWallsStop, Leaning leaning);

    bool TileVisible(int index) const { return visible_[index] != 0; }
    // Whether a sprite at tile position (x, y), at most halfWidth tiles to
    // either side of its centre, may show. Sprites lie parallel to the
    // picture, so all of one is at the depth of its centre.
    bool SpriteVisible(float x, float y, float halfWidth) const;
    // The eye, in tile units.
    double EyeX() const { return eyeX_; }
    double EyeY() const { return eyeY_; }
    // The camera and the projection handed to the last Cast.
    const ViewCamera& Camera() const { return camera_; }
    const ViewProjection& Projection() const { return projection_; }

private:
    void Mark(int x, int y);
    void CastRay(int column, double dirX, double dirY);
    bool WallStops(int index) const;

    const WorldState* world_ = nullptr;
    Leaning leaning_ = Leaning::TowardDrawing;
    bool wallsStop_ = true, weakWallsStop_ = true;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> visible_;
    // Per pixel column: the depth beyond which nothing shows (huge when
    // the ray met no wall).
    std::vector<double> limit_;
    double eyeX_ = 0, eyeY_ = 0;  // the eye in tile units
    double near_ = 0, far_ = 0;   // depths, GL units
    double nearLimit_ = 0;        // nearest depth of a face that hides
    double beyond_ = 0;           // how far a ray goes on past its wall
    double slack_ = 0;            // how near a ray a tile counts as crossed
    ViewCamera camera_;
    ViewProjection projection_;
};
