// The virus: infected floor tiles count down and then try to infect their
// four neighbours. Infection never heals while a map is loaded.
#include "level.h"

#include <cmath>
#include <cstdlib>

namespace {
// Ticks between two spreading attempts of one tile; the countdown compares
// the value before the decrease, so an attempt comes every 102 ticks.
const int kSpreadInterval = 100;
// One draw in four (r % 4 == 1) spares a neighbour.
const int kSpareOneIn = 4;
const int kSpareDraw = 1;
// Sample spacing of the square probe.
const float kProbeStep = 0.2f;
// Makes sure the last sample, at +r, is taken despite rounding.
const float kProbeSlack = 0.01f;
}  // namespace

void Level::SpreadVirus()
{
    // Column by column, in place: a tile infected earlier in this scan that
    // lies later in scan order starts its countdown in this same step.
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            Tile& tile = tiles[toData(x, y)];
            if (!tile.infected)
                continue;
            int before = tile.spreadTimer--;
            if (before < 0) {
                InfectNeighbors(x, y);
                tile.spreadTimer = kSpreadInterval;
            }
        }
    }
}

void Level::InfectNeighbors(int x, int y)
{
    // Orthogonal neighbours in the order (x-1, y), (x, y-1), (x, y+1),
    // (x+1, y); every one of them costs exactly one rand() draw, whatever
    // it turns out to be.
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            if (std::abs(i) == std::abs(j))
                continue;
            if (rand() % kSpareOneIn == kSpareDraw)
                continue;
            int index = toData(x + i, y + j);
            if (index < 0)
                continue;
            Tile& neighbour = tiles[index];
            if (neighbour.infected || neighbour.type != TILE_FLOOR)
                continue;
            neighbour.infected = true;
        }
    }
}

bool Level::OnVirus(float x, float y, float r) const
{
    // A square reaching outside the map counts as being on the virus.
    if (x < r || y < r || x >= width - r + kProbeSlack || y >= height - r + kProbeSlack)
        return true;
    for (float i = x - r; i <= x + r + kProbeSlack; i += kProbeStep) {
        for (float j = y - r; j <= y + r + kProbeSlack; j += kProbeStep) {
            int index = toData(static_cast<int>(i), static_cast<int>(j));
            if (index < 0 || tiles[index].infected)
                return true;
        }
    }
    return false;
}
