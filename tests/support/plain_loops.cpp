/*
 * Answers a tick's questions by exhaustive scans over the Level passed in, keeping no state
 * between calls. Virus spread and contacts change tiles and the object list in place, so scan
 * order can affect the result; the sight check only reads.
 */
#include "plain_loops.h"

#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "sim/rules.h"

void PlainLoops::SpreadVirus(Level& level)
{
    for (int x = 0; x < level.width; ++x) {
        for (int y = 0; y < level.height; ++y) {
            Tile& tile = level.tiles[level.toData(x, y)];
            if (!tile.infected)
                continue;
            int before = tile.spreadTimer--;
            // The old value is tested, so a timer set to 3 reads 3, 2, 1, 0, -1 and spreads on the
            // fifth visit.
            if (before < 0) {
                level.InfectNeighbors(x, y);
                tile.spreadTimer = rules::kSpreadInterval;
            }
        }
    }
}

namespace {
bool MonsterAndBurst(const Object& a, const Object& b)
{
    return (a.kind == KIND_MONSTER && b.kind == KIND_BURST) || (a.kind == KIND_BURST && b.kind == KIND_MONSTER);
}

bool Touching(const Object& a, const Object& b)
{
    return std::fabs(a.x - b.x) < rules::kTouch && std::fabs(a.y - b.y) < rules::kTouch;
}
}  // namespace

void PlainLoops::HandleContacts(Level& level)
{
    std::list<Object>& objects = level.objects;
    for (auto it = objects.begin(); it != objects.end();) {
        if (level.TouchPlayer(*it)) {
            it = objects.erase(it);
            continue;
        }
        // Each pair is met once, while its earlier member is visited.
        bool gone = false;
        for (auto jt = std::next(it); jt != objects.end();) {
            if (!MonsterAndBurst(*it, *jt) || !Touching(*it, *jt)) {
                ++jt;
                continue;
            }
            bool burstIsLater = jt->kind == KIND_BURST;
            if (level.BurstHits(burstIsLater ? *it : *jt)) {
                // The later element goes first: erasing it first could return jt itself, which the
                // other erase would then leave dangling.
                objects.erase(jt);
                it = objects.erase(it);
                gone = true;
                break;
            }
            // The monster survived, so only the burst goes. A later burst leaves the monster at it
            // to meet the remaining objects; an earlier one ends the inner scan.
            if (burstIsLater) {
                jt = objects.erase(jt);
                continue;
            }
            it = objects.erase(it);
            gone = true;
            break;
        }
        if (!gone)
            ++it;
    }
}

bool PlainLoops::SeesPlayer(const Level& level, const Object& monster)
{
    std::vector<std::pair<int, int>> points;
    WalkLinePoints(static_cast<int>(level.playerX), static_cast<int>(level.playerY), static_cast<int>(monster.x),
                   static_cast<int>(monster.y), points);
    bool visible = true;
    for (const auto& [x, y] : points) {
        int index = level.toData(x, y);
        // The index test must precede the tile lookup, since a negative index cannot be used.
        visible = visible && index >= 0 && level.tiles[index].type == TILE_FLOOR;
    }
    return visible;
}
