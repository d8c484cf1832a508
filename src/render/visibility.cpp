#include "render/visibility.h"

#include <allegro.h>
#include <alleggl.h>
#include <algorithm>
#include <cmath>

#include "platform/display.h"
#include "render/assets.h"
#include "sim/level.h"

// The headless tools cast their rays over the picture the game draws.
static_assert(kPictureColumns == kPictureWidth, "sim/view.h and platform/display.h disagree on the picture");

namespace {
// A matrix entry this close to the value the reasoning needs is that value.
const double kMatrixSlack = 1e-4;

// Whether every texel of the texture is fully opaque: a wall with
// see-through texels shows what was drawn behind it before it.
bool Opaque(unsigned int texture)
{
    GLint bound = 0, width = 0, height = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    bool opaque = width > 0 && height > 0;
    if (opaque) {
        std::vector<GLubyte> alpha(static_cast<size_t>(width) * height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
        opaque = std::all_of(alpha.begin(), alpha.end(), [](GLubyte a) { return a == 255; });
        // Filtering near the edge of a clamped texture mixes in the border
        // colour, which is see-through unless set otherwise.
        GLint wrapS = 0, wrapT = 0, magFilter = 0;
        GLfloat border[4] = {0, 0, 0, 0};
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
        auto bordered = [](GLint wrap) { return wrap == GL_CLAMP || wrap == GL_CLAMP_TO_BORDER; };
        if ((bordered(wrapS) || bordered(wrapT)) && border[3] < 1.0f)
            opaque = false;
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return opaque;
}

bool Near(double value, double wanted)
{
    return std::fabs(value - wanted) < kMatrixSlack;
}
}  // namespace

bool ViewCulling::TextureOpacity::Of(unsigned int t)
{
    if (!known || texture != t) {
        texture = t;
        opaque = Opaque(t);
        known = true;
    }
    return opaque;
}

bool ViewCulling::Compute(const Level& level, const Assets& assets)
{
    GLfloat m[16], p[16];
    GLint view[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetIntegerv(GL_VIEWPORT, view);

    // A frustum projection...
    for (int i : {1, 2, 3, 4, 6, 7, 12, 13, 15})
        if (p[i] != 0)
            return false;
    if (p[11] != -1 || !(p[0] > 0) || !(p[5] > 0) || view[2] <= 0)
        return false;
    double near = p[14] / (p[10] - 1.0), far = p[14] / (p[10] + 1.0);
    if (!(near > 0) || !(far > near))
        return false;
    // ...and a camera that only turns about the vertical axis, with the eye
    // at the height of the middle of the walls.
    for (int i : {1, 3, 4, 6, 7, 9, 11, 13})
        if (!Near(m[i], 0))
            return false;
    if (!Near(m[5], 1) || !Near(m[15], 1))
        return false;
    // Walls face out of their blocks only while tileSize is negative.
    const double t = level.tileSize;
    if (!(t < 0))
        return false;

    ViewCamera camera;
    camera.ax = m[0] * t;
    camera.bx = m[8] * t;
    camera.cx = m[12];
    camera.ad = -m[2] * t;
    camera.bd = -m[10] * t;
    camera.cd = -m[14];
    ViewProjection projection;
    projection.p0 = p[0];
    projection.p8 = p[8];
    projection.near = near;
    projection.far = far;
    projection.viewWidth = view[2];

    bool wallOpaque = wall_.Of(assets.wallTexture);
    bool weakWallOpaque = weakWall_.Of(assets.weakWallTexture);
    tilesOpaque_ = wallOpaque && weakWallOpaque && floor_.Of(assets.floorTexture) && virus_.Of(assets.virusTexture);
    return rays_.Cast(level, camera, projection, wallOpaque, weakWallOpaque, ViewRays::Leaning::TowardDrawing);
}
