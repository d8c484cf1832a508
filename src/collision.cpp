// Collision and sight: square probes against the map, the closeness test
// against monsters and the player, the sliding resolver, and the line of
// sight between the player and a monster.
#include "level.h"

#include <allegro.h>
#include <cmath>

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
    for (float i = x - r; i <= x + r + kProbeSlack; i += kProbeStep) {
        for (float j = y - r; j <= y + r + kProbeSlack; j += kProbeStep) {
            int index = toData(static_cast<int>(i), static_cast<int>(j));
            if (index < 0 || tiles[index].type != TILE_FLOOR)
                return true;
        }
    }
    return false;
}

bool Level::OnMonster(float x, float y) const
{
    // A monster standing exactly on the probed point is taken to be the
    // mover itself. The player is passed over as soon as one coordinate
    // matches, which is what lets the player's own slide probes through.
    for (const Object& o : objects) {
        if (o.kind != KIND_MONSTER)
            continue;
        if (std::fabs(o.x - x) < kBodyGap && std::fabs(o.y - y) < kBodyGap && !(o.x == x && o.y == y))
            return true;
    }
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

bool Level::SeesPlayer(const Object& monster)
{
    // do_line only hands its first argument to the callback, so the level
    // travels in place of a bitmap.
    Visible = true;
    do_line(reinterpret_cast<BITMAP*>(this), static_cast<int>(playerX), static_cast<int>(playerY),
            static_cast<int>(monster.x), static_cast<int>(monster.y), 0, CheckVisibility);
    return Visible;
}

void CheckVisibility(BITMAP* bmp, int x, int y, int)
{
    const Level* level = reinterpret_cast<const Level*>(bmp);
    int index = level->toData(x, y);
    if (index < 0 || level->tiles[index].type != TILE_FLOOR)
        Visible = false;
}
