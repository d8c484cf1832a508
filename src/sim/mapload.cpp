// Map images: one pixel per tile, its colour saying what stands there.
#include "sim/level.h"
#include "sim/rules.h"

#include "base/debug.h"
#include "base/error.h"

namespace {
using rules::kChaserHits;
using rules::kShooterHits;


// Puts the object at the middle of its tile: pixel (3, 4) gives x 3.5, y 4.5. Fields not set here
// keep Object's defaults.
Object Placed(int kind, int x, int y)
{
    Object o;
    o.kind = kind;
    o.x = x + 0.5f;
    o.y = y + 0.5f;
    return o;
}

}  // namespace

void Level::LoadBitmapMap(const char* filename)
{
    // Cleared before the read, so a load that throws leaves no objects or exit behind, though the
    // old size and tiles remain.
    hasExit = false;
    objects.clear();
    if (!mapReader) {
        debug << LOG_AT << filename << ": the world was given no way to read map files" << std::endl;
        throw FatalError("Error opening file");
    }
    MapImage image;
    mapReader->Read(filename, image);
    LoadMapImage(image);
}

// Lays the tiles out afresh and lists the objects row by row, an order Settle keeps among equal
// depths. The player's place changes only if a start pixel is found; with several, the last one
// read wins.
void Level::LoadMapImage(const MapImage& image)
{
    hasExit = false;
    objects.clear();
    width = image.width;
    height = image.height;
    // Replaces every tile, so no infection or spread timer survives from the map before.
    tiles.assign(static_cast<size_t>(width) * height, Tile());
    const int* legend = image.legend;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int c = image.pixels[static_cast<size_t>(y) * width + x];
            Tile& tile = tiles[toData(x, y)];
            if (c == legend[LEGEND_WALL]) {
                tile.type = TILE_WALL;
                // A wall tile is done here; the checks below are for floor, which can hold an
                // object or the virus.
                continue;
            }
            if (c == legend[LEGEND_WEAK_WALL]) {
                tile.type = TILE_WEAK_WALL;
                continue;
            }
            tile.type = TILE_FLOOR;
            if (c == legend[LEGEND_START]) {
                playerX = x + 0.5f;
                playerY = y + 0.5f;
            }
            if (c == legend[LEGEND_CHASER]) {
                Object o = Placed(KIND_MONSTER, x, y);
                o.hits = kChaserHits;
                o.variant = 0;
                objects.push_back(o);
            }
            if (c == legend[LEGEND_SHOOTER]) {
                Object o = Placed(KIND_MONSTER, x, y);
                o.hits = kShooterHits;
                o.variant = 1;
                objects.push_back(o);
            }
            if (c == legend[LEGEND_PORTAL]) {
                objects.push_back(Placed(KIND_PORTAL, x, y));
                // Only the flag is set here; HandleObjects picks the nearest portal for exitX and
                // exitY.
                hasExit = true;
            }
            if (c == legend[LEGEND_INFECTED])
                tile.infected = true;
            if (c == legend[LEGEND_PILL])
                objects.push_back(Placed(KIND_PILL, x, y));
            if (c == legend[LEGEND_POWER_UP])
                objects.push_back(Placed(KIND_POWERUP, x, y));
        }
    }
}
