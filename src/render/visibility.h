// Which tiles and sprites a frame can show, worked out before drawing so
// that the renderer submits only those, without changing a pixel: the rays
// of sim/view.h, leaning toward drawing, from the camera and the
// projection in force in the GL. The walk stops at the far plane of the
// projection; the fog never blacks out a tile before that (at 8 bits it
// leaves a trace up to 124 GL units away with density 0.02, and the far
// plane is at 100). Walls stop rays only when their textures are fully
// opaque.
#pragma once

#include "sim/view.h"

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
    bool TileVisible(int index) const { return rays_.TileVisible(index); }
    // Whether a sprite at tile position (x, y), at most halfWidth tiles to
    // either side of its centre, may show.
    bool SpriteVisible(float x, float y, float halfWidth) const { return rays_.SpriteVisible(x, y, halfWidth); }
    // Whether every texture of the tile grid is fully opaque, as of the
    // last Compute.
    bool TilesOpaque() const { return tilesOpaque_; }
    // The camera and the projection read off the GL by the last Compute
    // that got as far as casting.
    const ViewCamera& Camera() const { return rays_.Camera(); }
    const ViewProjection& Projection() const { return rays_.Projection(); }

private:
    ViewRays rays_;
    // Whether a texture is fully opaque, asked once per texture.
    struct TextureOpacity {
        unsigned int texture = 0;
        bool known = false, opaque = false;
        bool Of(unsigned int t);
    };
    TextureOpacity wall_, weakWall_, floor_, virus_;
    bool tilesOpaque_ = false;
};
