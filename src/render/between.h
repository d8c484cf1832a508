// Frames between ticks: the world drawn part of the way from where the
// tick before the last left the camera and the moving things to where the
// last tick left them. The poses are kept here, beside the renderer, and
// the world drawn is a copy posed from them: nothing a frame does reaches
// the world the rules run.
#pragma once

#include <unordered_map>

#include "sim/level.h"

class TickBlend {
public:
    // Further than this in one tick is no motion but a jump (a new map, a
    // retry, a shot gone and another at its node): drawn where it is now.
    static constexpr float kLongestStep = 1.5f;  // tiles

    // Before a tick runs: the poses the world has now.
    void Keep(const Level& level);
    // The world as the last tick left it, with the camera and the moving
    // things `blend` of the way (0 to 1) from the kept poses to its own.
    // Valid until the next call.
    const Level& Posed(const Level& level, float blend);

private:
    struct Pose {
        int kind;
        float x, y;
    };
    bool kept_ = false;
    int mapLoads_ = 0;
    float playerX_ = 0, playerY_ = 0, playerAngle_ = 0;
    // By the object's node: the rules relink the list's nodes and never
    // move an object to another.
    std::unordered_map<const Object*, Pose> objects_;
    Level view_;
};
