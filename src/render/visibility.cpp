#include "render/visibility.h"

#include <allegro.h>
#include <alleggl.h>
#include <algorithm>
#include <cmath>
#include <limits>

#include "render/assets.h"
#include "sim/level.h"

namespace {
// How close to a ray a tile may come, in tiles, and still count as crossed
// by it; far more than the rounding of the GL's vertex positions (a 256th
// of a pixel, well under a thousandth of a tile anywhere before the far
// plane) and of the matrices. Twice that at a crossing point, which is
// where a ray passing near a tile corner comes closest to its edges.
const double kSlack = 2e-3;
// A matrix entry this close to the value the reasoning needs is that value.
const double kMatrixSlack = 1e-4;
const double kNone = std::numeric_limits<double>::infinity();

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
    level_ = &level;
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

    ax_ = m[0] * t;
    bx_ = m[8] * t;
    cx_ = m[12];
    ad_ = -m[2] * t;
    bd_ = -m[10] * t;
    cd_ = -m[14];
    double det = ax_ * bd_ - bx_ * ad_;
    if (!(std::fabs(det) > 1e-9))
        return false;
    eyeX_ = (-cx_ * bd_ + bx_ * cd_) / det;
    eyeY_ = (-ax_ * cd_ + cx_ * ad_) / det;
    p0_ = p[0];
    p8_ = p[8];
    viewX_ = view[0];
    viewW_ = view[2];
    // A face nearer than the near plane is cut away and hides nothing.
    nearLimit_ = near * 1.01 + 0.01;
    near_ = near;
    far_ = far;
    beyond_ = -t;

    width_ = level.width;
    height_ = level.height;
    visible_.assign(static_cast<size_t>(std::max(width_, 0)) * std::max(height_, 0), 0);
    limit_.assign(static_cast<size_t>(view[2]), kNone);
    bool wallOpaque = wall_.Of(assets.wallTexture);
    bool weakWallOpaque = weakWall_.Of(assets.weakWallTexture);
    tilesOpaque_ = wallOpaque && weakWallOpaque && floor_.Of(assets.floorTexture) && virus_.Of(assets.virusTexture);

    // The eye's own tile and its neighbours are drawn whatever the rays do.
    int ex = static_cast<int>(std::floor(eyeX_)), ey = static_cast<int>(std::floor(eyeY_));
    for (int y = ey - 1; y <= ey + 1; ++y)
        for (int x = ex - 1; x <= ex + 1; ++x)
            Mark(x, y);
    for (int column = 0; column < view[2]; ++column) {
        // Through the centre of the column's pixels, per unit of depth.
        double ndc = 2.0 * (column + 0.5) / viewW_ - 1.0;
        double k = (ndc + p8_) / p0_;
        CastRay(column, (k * bd_ - bx_) / det, (ax_ - k * ad_) / det);
    }
    return true;
}

void ViewCulling::Mark(int x, int y)
{
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
        visible_[static_cast<size_t>(y) * width_ + x] = 1;
}

bool ViewCulling::WallStops(int index)
{
    int type = level_->tiles[index].type;
    if (type == TILE_FLOOR)
        return false;
    // Walls stop rays only when their textures are fully opaque.
    return type == TILE_WALL ? wall_.opaque : weakWall_.opaque;
}

void ViewCulling::CastRay(int column, double dirX, double dirY)
{
    // The grid walk of the ray p(d) = eye + d * dir, d being the depth.
    int x = static_cast<int>(std::floor(eyeX_)), y = static_cast<int>(std::floor(eyeY_));
    int stepX = dirX > 0 ? 1 : -1, stepY = dirY > 0 ? 1 : -1;
    double nextX = dirX > 0 ? (x + 1 - eyeX_) / dirX : dirX < 0 ? (x - eyeX_) / dirX : kNone;
    double nextY = dirY > 0 ? (y + 1 - eyeY_) / dirY : dirY < 0 ? (y - eyeY_) / dirY : kNone;
    double deltaX = dirX != 0 ? 1 / std::fabs(dirX) : kNone;
    double deltaY = dirY != 0 ? 1 / std::fabs(dirY) : kNone;
    double end = far_ * (1 + 1e-6) + 1e-3;
    double stop = kNone;
    double entry = 0;
    auto markNear = [&](double d) {
        // Tiles across an edge or a corner that the ray passes close to.
        double fx = eyeX_ + d * dirX - x, fy = eyeY_ + d * dirY - y;
        int dx0 = fx < kSlack ? -1 : 0, dx1 = fx > 1 - kSlack ? 1 : 0;
        int dy0 = fy < kSlack ? -1 : 0, dy1 = fy > 1 - kSlack ? 1 : 0;
        for (int j = dy0; j <= dy1; ++j)
            for (int i = dx0; i <= dx1; ++i)
                Mark(x + i, y + j);
    };
    for (;;) {
        double exit = std::min({nextX, nextY, end, stop});
        Mark(x, y);
        markNear(entry);
        markNear(exit);
        if (exit >= end || exit >= stop)
            break;
        bool acrossX = nextX < nextY;
        if (acrossX) {
            x += stepX;
            entry = nextX;
            nextX += deltaX;
        } else {
            y += stepY;
            entry = nextY;
            nextY += deltaY;
        }
        // Once outside the map and heading away, the ray never comes back.
        if ((x < 0 && stepX < 0) || (x >= width_ && stepX > 0) || (dirX == 0 && (x < 0 || x >= width_)))
            break;
        if ((y < 0 && stepY < 0) || (y >= height_ && stepY > 0) || (dirY == 0 && (y < 0 || y >= height_)))
            break;
        if (stop != kNone || x < 0 || y < 0 || x >= width_ || y >= height_)
            continue;
        if (!WallStops(y * width_ + x) || entry < nearLimit_)
            continue;
        // Entered a wall block through one of its faces. Close to the end
        // of the face the ray may as well have passed beside it.
        double along = acrossX ? eyeY_ + entry * dirY - y : eyeX_ + entry * dirX - x;
        if (along > kSlack && along < 1 - kSlack)
            stop = entry + beyond_;
    }
    limit_[column] = stop;
}

bool ViewCulling::SpriteVisible(float x, float y, float halfWidth) const
{
    const double slack = 1e-3;
    double depth = ad_ * x + bd_ * y + cd_;
    double across = ax_ * x + bx_ * y + cx_;
    // Cut away whole by the near or the far plane.
    if (depth < near_ * (1 - slack) || depth > far_ * (1 + slack))
        return false;
    double half = halfWidth * -level_->tileSize * (1 + slack) + slack;
    // Window columns the sprite may cover, a pixel wider on each side.
    auto windowX = [&](double eyeX) { return ((p0_ * eyeX / depth - p8_) + 1) / 2 * viewW_; };
    double left = windowX(across - half) - 1, right = windowX(across + half) + 1;
    int first = static_cast<int>(std::max(0.0, std::ceil(left - 0.5)));
    int last = static_cast<int>(std::min(viewW_ - 1, std::floor(right - 0.5)));
    for (int column = first; column <= last; ++column)
        if (depth <= limit_[column])
            return true;
    return false;
}
