#include "sim/view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sim/level.h"

namespace {
// Leaning toward drawing: how close to a ray a tile may come, in tiles,
// and still count as crossed by it; far more than the rounding of the GL's
// vertex positions (a 256th of a pixel, well under a thousandth of a tile
// anywhere before the far plane) and of the matrices. Twice that at a
// crossing point, which is where a ray passing near a tile corner comes
// closest to its edges.
const double kDrawingSlack = 2e-3;
// ...and how much wider and deeper a sprite is taken to be.
const double kSpriteSlack = 1e-3;
const double kNone = std::numeric_limits<double>::infinity();
}  // namespace

ViewCamera CameraAtPlayer(const WorldState& world)
{
    // glRotatef(heading, 0, 1, 0), then glTranslatef(-x T, 0, -y T): the
    // rows of the modelview that give eye x and eye z, with the tile size
    // folded in, and depth the negated eye z.
    const double t = Level::tileSize;
    const double radians = world.playerAngle * M_PI / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double moveX = -world.playerX * t, moveZ = -world.playerY * t;
    ViewCamera camera;
    camera.ax = c * t;
    camera.bx = s * t;
    camera.cx = c * moveX + s * moveZ;
    camera.ad = s * t;
    camera.bd = -c * t;
    camera.cd = s * moveX - c * moveZ;
    return camera;
}

ViewProjection GameProjection(double widen)
{
    // glFrustum(-w h, w h, -h, h, near, far) puts 2 near / 2wh in the x
    // scale and nothing in the x offset of a symmetric frustum.
    ViewProjection projection;
    projection.p0 = kNearPlane / (kFrustumHalf * widen);
    projection.p8 = 0;
    projection.near = kNearPlane;
    projection.far = kFarPlane;
    projection.viewWidth = std::round(kPictureColumns * widen);
    return projection;
}

double FogSightDepth()
{
    // exp(-(density z)^2) = share
    return std::sqrt(-std::log(kSeenColourShare)) / kFogDensity;
}

bool ViewRays::Cast(const WorldState& world, const ViewCamera& camera, const ViewProjection& projection,
                    bool wallsStop, bool weakWallsStop, Leaning leaning)
{
    world_ = &world;
    camera_ = camera;
    projection_ = projection;
    leaning_ = leaning;
    wallsStop_ = wallsStop;
    weakWallsStop_ = weakWallsStop;
    const bool drawing = leaning == Leaning::TowardDrawing;
    double det = camera.ax * camera.bd - camera.bx * camera.ad;
    if (!(std::fabs(det) > 1e-9))
        return false;
    eyeX_ = (-camera.cx * camera.bd + camera.bx * camera.cd) / det;
    eyeY_ = (-camera.ax * camera.cd + camera.cx * camera.ad) / det;
    // A face nearer than the near plane is cut away and hides nothing.
    nearLimit_ = projection.near * 1.01 + 0.01;
    near_ = projection.near;
    far_ = projection.far;
    beyond_ = drawing ? -Level::tileSize : 0;
    slack_ = drawing ? kDrawingSlack : 0;

    width_ = world.width;
    height_ = world.height;
    visible_.assign(static_cast<size_t>(std::max(width_, 0)) * std::max(height_, 0), 0);
    const int columns = static_cast<int>(projection.viewWidth);
    limit_.assign(static_cast<size_t>(std::max(columns, 0)), kNone);

    if (drawing) {
        // The eye's own tile and its neighbours are drawn whatever the rays do.
        int ex = static_cast<int>(std::floor(eyeX_)), ey = static_cast<int>(std::floor(eyeY_));
        for (int y = ey - 1; y <= ey + 1; ++y)
            for (int x = ex - 1; x <= ex + 1; ++x)
                Mark(x, y);
    }
    for (int column = 0; column < columns; ++column) {
        // Through the centre of the column's pixels, per unit of depth.
        double ndc = 2.0 * (column + 0.5) / projection.viewWidth - 1.0;
        double k = (ndc + projection.p8) / projection.p0;
        CastRay(column, (k * camera.bd - camera.bx) / det, (camera.ax - k * camera.ad) / det);
    }
    return true;
}

void ViewRays::Mark(int x, int y)
{
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
        visible_[static_cast<size_t>(y) * width_ + x] = 1;
}

bool ViewRays::WallStops(int index) const
{
    int type = world_->tiles[index].type;
    if (type == TILE_FLOOR)
        return false;
    return type == TILE_WALL ? wallsStop_ : weakWallsStop_;
}

void ViewRays::CastRay(int column, double dirX, double dirY)
{
    // The grid walk of the ray p(d) = eye + d * dir, d being the depth.
    int x = static_cast<int>(std::floor(eyeX_)), y = static_cast<int>(std::floor(eyeY_));
    int stepX = dirX > 0 ? 1 : -1, stepY = dirY > 0 ? 1 : -1;
    double nextX = dirX > 0 ? (x + 1 - eyeX_) / dirX : dirX < 0 ? (x - eyeX_) / dirX : kNone;
    double nextY = dirY > 0 ? (y + 1 - eyeY_) / dirY : dirY < 0 ? (y - eyeY_) / dirY : kNone;
    double deltaX = dirX != 0 ? 1 / std::fabs(dirX) : kNone;
    double deltaY = dirY != 0 ? 1 / std::fabs(dirY) : kNone;
    // Drawing, the walk also goes a hair past the far plane.
    double end = leaning_ == Leaning::TowardDrawing ? far_ * (1 + 1e-6) + 1e-3 : far_;
    double stop = kNone;
    double entry = 0;
    auto markNear = [&](double d) {
        // Tiles across an edge or a corner that the ray passes close to.
        double fx = eyeX_ + d * dirX - x, fy = eyeY_ + d * dirY - y;
        int dx0 = fx < slack_ ? -1 : 0, dx1 = fx > 1 - slack_ ? 1 : 0;
        int dy0 = fy < slack_ ? -1 : 0, dy1 = fy > 1 - slack_ ? 1 : 0;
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
        if (along > slack_ && along < 1 - slack_)
            stop = entry + beyond_;
    }
    limit_[column] = stop;
}

bool ViewRays::SpriteVisible(float x, float y, float halfWidth) const
{
    const bool drawing = leaning_ == Leaning::TowardDrawing;
    const double slack = drawing ? kSpriteSlack : 0;
    double depth = camera_.ad * x + camera_.bd * y + camera_.cd;
    double across = camera_.ax * x + camera_.bx * y + camera_.cx;
    // Cut away whole by the near or the far plane.
    if (depth < near_ * (1 - slack) || depth > far_ * (1 + slack))
        return false;
    double half = halfWidth * -Level::tileSize * (1 + slack) + slack;
    // Window columns the sprite may cover; drawing, a pixel wider on each
    // side.
    const double p0 = projection_.p0, p8 = projection_.p8, viewW = projection_.viewWidth;
    const double widen = drawing ? 1 : 0;
    auto windowX = [&](double eyeX) { return ((p0 * eyeX / depth - p8) + 1) / 2 * viewW; };
    double left = windowX(across - half) - widen, right = windowX(across + half) + widen;
    int first = static_cast<int>(std::max(0.0, std::ceil(left - 0.5)));
    int last = static_cast<int>(std::min(viewW - 1, std::floor(right - 0.5)));
    for (int column = first; column <= last; ++column)
        if (depth <= limit_[column])
            return true;
    return false;
}
