// Collision and sight: square probes against the map, the closeness test
// against monsters and the player, the sliding resolver, and the line of
// sight between the player and a monster.
#include "sim/level.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {
// Sample spacing of the square probe.
const float kProbeStep = 0.2f;
// Makes sure the last sample, at +r, is taken despite rounding.
const float kProbeSlack = 0.01f;
// How close a monster or the player may come to a probed point on both
// axes; fixed, whatever radius the mover uses for walls.
const float kBodyGap = 0.4f;
}  // namespace

bool Level::Hitting(float x, float y, float r) const
{
    // A square reaching outside the map is blocked.
    if (x < r || y < r || x >= width - r + kProbeSlack || y >= height - r + kProbeSlack)
        return true;
    // The float steps are the rules' own: the recorded demos replay only if
    // the same points are probed.
    for (float i = x - r; i <= x + r + kProbeSlack; i += kProbeStep) {  // NOLINT(clang-analyzer-security.FloatLoopCounter)
        for (float j = y - r; j <= y + r + kProbeSlack; j += kProbeStep) {  // NOLINT(clang-analyzer-security.FloatLoopCounter)
            int index = toData(static_cast<int>(i), static_cast<int>(j));
            if (index < 0 || tiles[index].type != TILE_FLOOR)
                return true;
        }
    }
    return false;
}

namespace {
// A monster standing exactly on the probed point is taken to be the mover
// itself.
bool Blocks(const Object& o, float x, float y)
{
    return o.kind == KIND_MONSTER && std::fabs(o.x - x) < kBodyGap && std::fabs(o.y - y) < kBodyGap &&
           !(o.x == x && o.y == y);
}
}  // namespace

bool Level::OnMonster(float x, float y) const
{
    // While the object simulation keeps the monsters in the grid, only the
    // cells around the point can hold one that blocks.
    if (buckets.active) {
        if (buckets.AnyNear(x, y, kBodyGap, [&](int slot) { return Blocks(*buckets.object(slot), x, y); }))
            return true;
    } else {
        for (const Object& o : objects)
            if (Blocks(o, x, y))
                return true;
    }
    // The player is passed over as soon as one coordinate matches, which
    // is what lets the player's own slide probes through.
    if (x == playerX || y == playerY)
        return false;
    return std::fabs(x - playerX) < kBodyGap && std::fabs(y - playerY) < kBodyGap;
}

void Level::Collide(float oldX, float& x, float oldY, float& y, float r)
{
    auto blocked = [&](float px, float py) { return Hitting(px, py, r) || OnMonster(px, py); };
    if (!blocked(x, y))
        return;
    // Slide along the obstacle: keep the step along y first, then along x.
    if (!blocked(oldX, y)) {
        x = oldX;
        return;
    }
    if (!blocked(x, oldY)) {
        y = oldY;
        return;
    }
    x = oldX;
    y = oldY;
}

namespace {
// The points of Allegro's do_line from (x1, y1) to (x2, y2), both ends
// included and in the same order, handed to visit until it returns false.
// The tests compare it with do_line point by point, and the sight rule has
// always been the walk of do_line.
template <class Visit>
void WalkLine(int x1, int y1, int x2, int y2, Visit visit)
{
    int dx = x2 - x1, dy = y2 - y1;
    int sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
    int ax = dx >= 0 ? dx : -dx, ay = dy >= 0 ? dy : -dy;
    if (ax >= ay) {
        int error = 2 * ay - ax;
        for (int x = x1, y = y1;; x += sx) {
            if (!visit(x, y) || x == x2)
                return;
            if (error >= 0) {
                y += sy;
                error -= 2 * ax;
            }
            error += 2 * ay;
        }
    }
    int error = 2 * ax - ay;
    for (int x = x1, y = y1;; y += sy) {
        if (!visit(x, y) || y == y2)
            return;
        if (error >= 0) {
            x += sx;
            error -= 2 * ay;
        }
        error += 2 * ax;
    }
}
}  // namespace

void WalkLinePoints(int x1, int y1, int x2, int y2, std::vector<std::pair<int, int>>& points)
{
    WalkLine(x1, y1, x2, y2, [&](int x, int y) {
        points.push_back({x, y});
        return true;
    });
}

bool Level::SeesPlayer(const Object& monster)
{
    int x1 = static_cast<int>(playerX), y1 = static_cast<int>(playerY);
    int x2 = static_cast<int>(monster.x), y2 = static_cast<int>(monster.y);
    // A point that is not floor, or lies outside the map, hides the player.
    auto clear = [this](int x, int y) {
        int index = toData(x, y);
        return index >= 0 && tiles[index].type == TILE_FLOOR;
    };
    if (oracle)
        return oracle->SeesPlayer(*this, monster);
    bool visible = true;
    // The same points, but the walk ends at the first one that hides the
    // player: nothing after it could make the player visible again.
    WalkLine(x1, y1, x2, y2, [&](int x, int y) { return visible = clear(x, y); });
    return visible;
}
