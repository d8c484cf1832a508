// What a drawn frame changes in the world, and the depth it sorts by.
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

void Level::PrepareFrame()
{
    // A negative timer would give a fade below 0, which the GL shows as
    // black all the same.
    if (deathTimer < 0)
        deathTimer = 0;
    // Far to near, so the clear texels of a near sprite show what was drawn
    // behind it. The list keeps this order for the next ticks; a stable sort
    // keeps objects at equal depth in their old order.
    objects.sort([this](const Object& a, const Object& b) { return zDist(a.x, a.y) > zDist(b.x, b.y); });
}
