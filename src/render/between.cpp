/*
 * Poses a copy of the world between two ticks: Keep notes the poses before a tick, and after it
 * Posed copies the world and moves the copy's camera and objects back towards them. Whatever has
 * no matching pose, or jumped, stays where the tick left it.
 */
#include "render/between.h"

#include <cmath>

namespace {
// At 1 exactly where the tick left it.
float Towards(float from, float to, float blend)
{
    return to - (to - from) * (1.0f - blend);
}

bool Near(float x0, float y0, float x1, float y1)
{
    return std::fabs(x1 - x0) <= TickBlend::kLongestStep && std::fabs(y1 - y0) <= TickBlend::kLongestStep;
}
}  // namespace

void TickBlend::Keep(const Level& level)
{
    kept_ = true;
    mapLoads_ = level.mapLoads;
    playerX_ = level.playerX;
    playerY_ = level.playerY;
    playerAngle_ = level.playerAngle;
    objects_.clear();
    for (const Object& o : level.objects)
        objects_[&o] = Pose{o.kind, o.x, o.y};
}

const Level& TickBlend::Posed(const Level& level, float blend)
{
    WorldState& view = view_;
    view = level;
    if (!kept_ || level.mapLoads != mapLoads_)
        return view_;
    if (Near(playerX_, playerY_, level.playerX, level.playerY)) {
        view.playerX = Towards(playerX_, level.playerX, blend);
        view.playerY = Towards(playerY_, level.playerY, blend);
        // The short way round: a turn through 0 degrees is a small one.
        float turn = std::remainder(level.playerAngle - playerAngle_, 360.0f);
        // From 350 to 10 the turn is 20, not -340; blend 0.25 then gives 10 - 15 = -5, so the
        // angle can leave 0 to 360.
        view.playerAngle = level.playerAngle - turn * (1.0f - blend);
    }
    // The copied list has the same order but nodes of its own, so poses are found by the
    // original's addresses while drawn keeps step.
    auto drawn = view.objects.begin();
    for (const Object& o : level.objects) {
        auto found = objects_.find(&o);
        if (found != objects_.end() && found->second.kind == o.kind && Near(found->second.x, found->second.y, o.x, o.y)) {
            drawn->x = Towards(found->second.x, o.x, blend);
            drawn->y = Towards(found->second.y, o.y, blend);
        }
        ++drawn;
    }
    return view_;
}
