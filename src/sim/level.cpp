// How every tick finds the world: settled, and the depth it sorts by.
#include "sim/level.h"

#include <algorithm>
#include <cmath>

namespace {
const float kDegToRad = static_cast<float>(M_PI / 180.0);

// How far ahead a point lies, from the heading's sine and cosine.
float Ahead(float s, float c, float dx, float dy)
{
    return -s * dx + c * dy;
}

}  // namespace

float Level::zDist(float x, float y) const
{
    float a = playerAngle * kDegToRad;
    return Ahead(std::sin(a), std::cos(a), x - playerX, y - playerY);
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
    //
    // From one tick to the next the order seldom changes much, and often
    // not at all, so the depths are worked out once each, the list is left
    // alone when it is in order already, and otherwise its nodes are
    // relinked in the order a stable sort of the depths gives: the very
    // order a stable sort of the list would give.
    const float a = playerAngle * kDegToRad;
    const float s = std::sin(a), c = std::cos(a);
    depths_.clear();
    bool inOrder = true;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        // zDist, with the heading's sine and cosine taken once.
        float z = Ahead(s, c, it->x - playerX, it->y - playerY);
        if (!depths_.empty() && z > depths_.back().z)
            inOrder = false;
        depths_.push_back({z, it});
    }
    if (inOrder)
        return;
    // Insertion keeps equal depths in their order and costs little when
    // few objects are out of place; past that, a stable sort of what it
    // left gives the same order.
    const size_t kMostMoves = 8 * depths_.size();
    size_t moves = 0;
    for (size_t i = 1; i < depths_.size() && moves <= kMostMoves; ++i) {
        Depth d = depths_[i];
        size_t j = i;
        for (; j > 0 && depths_[j - 1].z < d.z; --j)
            depths_[j] = depths_[j - 1];
        depths_[j] = d;
        moves += i - j;
    }
    if (moves > kMostMoves)
        std::stable_sort(depths_.begin(), depths_.end(), [](const Depth& x, const Depth& y) { return x.z > y.z; });
    // Only the nodes out of place are moved.
    auto at = objects.begin();
    for (const Depth& d : depths_) {
        if (d.object == at)
            ++at;
        else
            objects.splice(at, objects, d.object);
    }
}
