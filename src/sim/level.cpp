// How every tick finds the world: settled, and the depth it sorts by.
#include "sim/level.h"

#include <cmath>

namespace {
const float kDegToRad = static_cast<float>(M_PI / 180.0);
}  // namespace

float Level::zDist(float x, float y) const
{
    float a = playerAngle * kDegToRad;
    return -std::sin(a) * (x - playerX) + std::cos(a) * (y - playerY);
}

void Level::Settle()
{
    // The breakdown's fade reads the timer, and below 0 means nothing more.
    if (deathTimer < 0)
        deathTimer = 0;
    // Far to near, the order the frames draw them in. The game used to sort
    // the list when it drew, and the rules have visited the objects in that
    // order ever since; a stable sort keeps objects at equal depth in their
    // old order.
    objects.sort([this](const Object& a, const Object& b) { return zDist(a.x, a.y) > zDist(b.x, b.y); });
}
