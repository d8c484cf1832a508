// Which tiles and sprites a frame can show, worked out before drawing so
// that the renderer submits only those, without changing a pixel.
//
// The camera only turns about the vertical axis and stands half-way up
// the walls, and everything in the world lies between the floor and the
// wall tops. So all that a column of pixels shows lies in one vertical
// plane through the eye, and once that plane meets the face of a wall
// block, nothing farther along it can show above, below or through that
// face: the face covers the column from above to below anything behind
// it, and its depth hides the rest. One ray per pixel column, walked over
// the tile grid, therefore finds every tile the column can show: those it
// crosses before the first wall face, and that face's tile. The walk also
// stops at the far plane of the projection; the fog never blacks out a
// tile before that (at 8 bits it leaves a trace up to 124 GL units away
// with density 0.02, and the far plane is at 100).
//
// Every choice leans toward drawing: a ray counts the tiles within a
// thousandth of a tile on either side of it, a face hit near its edge or
// nearer than the near plane does not stop it, it goes on for one tile
// more past the face it stops at, and walls stop rays only when their
// textures are fully opaque.
#pragma once

#include <cstdint>
#include <vector>

class Assets;
class Level;

class ViewCulling {
public:
    // Reads the projection, the viewport and the modelview in force (the
    // camera already applied) and casts the rays. Returns false when the
    // view is not one this reasoning holds for (a tilted camera, a matrix
    // that is no frustum); then nothing may be skipped. The tile textures'
    // opacity comes from the assets.
    bool Compute(const Level& level, const Assets& assets);
    bool TileVisible(int index) const { return visible_[index] != 0; }
    // Whether a sprite at tile position (x, y), at most halfWidth tiles to
    // either side of its centre, may show. Sprites lie parallel to the
    // picture, so all of one is at the depth of its centre.
    bool SpriteVisible(float x, float y, float halfWidth) const;
    // Whether every texture of the tile grid is fully opaque, as of the
    // last Compute.
    bool TilesOpaque() const { return tilesOpaque_; }

private:
    void Mark(int x, int y);
    void CastRay(int column, double dirX, double dirY);
    bool WallStops(int index);

    const Level* level_ = nullptr;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> visible_;
    // Per pixel column: the depth beyond which nothing shows (huge when
    // the ray met no wall).
    std::vector<double> limit_;
    double eyeX_ = 0, eyeY_ = 0;    // the eye in tile units
    double near_ = 0, far_ = 0;     // depths, GL units
    double nearLimit_ = 0;          // nearest depth of a face that hides
    double beyond_ = 0;             // how far a ray goes on past its wall
    // Tile units to eye space, x and depth (depth grows away from the eye).
    double ax_ = 0, bx_ = 0, cx_ = 0, ad_ = 0, bd_ = 0, cd_ = 0;
    double p0_ = 0, p8_ = 0;        // the projection's x terms
    double viewX_ = 0, viewW_ = 0;  // viewport
    // Whether a texture is fully opaque, asked once per texture.
    struct TextureOpacity {
        unsigned int texture = 0;
        bool known = false, opaque = false;
        bool Of(unsigned int t);
    };
    TextureOpacity wall_, weakWall_, floor_, virus_;
    bool tilesOpaque_ = false;
};
