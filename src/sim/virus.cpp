// The virus: infected floor tiles count down and then try to infect their
// four neighbours. Infection never heals while a map is loaded.
#include "sim/level.h"
#include "sim/rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <queue>
#include <vector>

namespace {
using rules::kSpareDraw;
using rules::kSpareOneIn;
using rules::kSpreadInterval;
// Sample spacing of the square probe.
const float kProbeStep = 0.2f;
// Makes sure the last sample, at +r, is taken despite rounding.
const float kProbeSlack = 0.01f;
}  // namespace

namespace {
// Tries the four neighbours of (x, y) in the order (x-1, y), (x, y-1),
// (x, y+1), (x+1, y); every one of them costs exactly one random draw,
// whatever it turns out to be. Calls infected(index) for each tile it
// infects.
template <class Infected>
void TryNeighbours(Level& level, int x, int y, Infected infected)
{
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            if (std::abs(i) == std::abs(j))
                continue;
            if (level.random.Next() % kSpareOneIn == kSpareDraw)
                continue;
            int index = level.toData(x + i, y + j);
            if (index < 0)
                continue;
            Tile& neighbour = level.tiles[index];
            if (neighbour.infected || neighbour.type != TILE_FLOOR)
                continue;
            neighbour.infected = true;
            infected(index);
        }
    }
}
}  // namespace

void Level::SpreadVirus()
{
    if (oracle) {
        oracle->SpreadVirus(*this);
        return;
    }
    // The same step as the column-by-column scan, without walking the grid
    // across its rows. A tile's place in that scan is x * height + y.
    //
    // The countdowns of the tiles infected when the step begins depend on
    // nothing but themselves, so they all run down in one pass in memory
    // order. Only the attempts to spread need the scan's order: they draw
    // random numbers and infect neighbours, which may then be counted in this same
    // step. The few tiles whose countdown ran out are gathered here...
    if (width <= 0 || height <= 0)
        return;
    std::vector<int> ran;  // row by row
    const size_t count = std::min(tiles.size(), static_cast<size_t>(width) * height);
    for (size_t i = 0; i < count; ++i) {
        Tile& tile = tiles[i];
        int infected = tile.infected;
        int before = tile.spreadTimer;
        tile.spreadTimer = before - infected;
        if (infected && before < 0) {
            tile.spreadTimer = kSpreadInterval;
            ran.push_back(static_cast<int>(i));
        }
    }
    // Into scan order: column by column, each column in row order, which is
    // the order they were met in.
    std::vector<int> perColumn(static_cast<size_t>(width) + 1, 0);
    for (int i : ran)
        ++perColumn[i % width + 1];
    for (int x = 0; x < width; ++x)
        perColumn[x + 1] += perColumn[x];
    std::vector<int> spreading(ran.size());
    for (int i : ran)
        spreading[perColumn[i % width]++] = i % width * height + i / width;

    // ...and spread in scan order. A tile infected during the step is
    // counted in it if it lies later in the scan than the tile that
    // infected it, just as the in-place scan would reach it, and may spread
    // at once if its countdown had run out; one that lies earlier waits for
    // the next step.
    std::priority_queue<int, std::vector<int>, std::greater<int>> joined;
    size_t next = 0;
    while (next < spreading.size() || !joined.empty()) {
        bool newcomer = !joined.empty() && (next == spreading.size() || joined.top() < spreading[next]);
        int place = newcomer ? joined.top() : spreading[next];
        int x = place / height, y = place % height;
        if (newcomer) {
            joined.pop();
            Tile& tile = tiles[toData(x, y)];
            int before = tile.spreadTimer--;
            if (before >= 0)
                continue;
            tile.spreadTimer = kSpreadInterval;
        } else {
            ++next;
        }
        TryNeighbours(*this, x, y, [&](int index) {
            int later = index % width * height + index / width;
            if (later > place)
                joined.push(later);
        });
    }
}

void Level::InfectNeighbors(int x, int y)
{
    TryNeighbours(*this, x, y, [](int) {});
}

bool Level::OnVirus(float x, float y, float r) const
{
    // A square reaching outside the map counts as being on the virus.
    if (x < r || y < r || x >= width - r + kProbeSlack || y >= height - r + kProbeSlack)
        return true;
    // The float steps are the rules' own: the recorded demos replay only if
    // the same points are probed.
    for (float i = x - r; i <= x + r + kProbeSlack; i += kProbeStep) {  // NOLINT(clang-analyzer-security.FloatLoopCounter)
        for (float j = y - r; j <= y + r + kProbeSlack; j += kProbeStep) {  // NOLINT(clang-analyzer-security.FloatLoopCounter)
            int index = toData(static_cast<int>(i), static_cast<int>(j));
            if (index < 0 || tiles[index].infected)
                return true;
        }
    }
    return false;
}
