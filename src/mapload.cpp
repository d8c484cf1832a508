// Map images: one pixel per tile, its colour saying what stands there.
#include <allegro.h>

#include <string>

#include "debug.h"
#include "imagecheck.h"
#include "legend.h"
#include "level.h"

namespace {

// Hit points of the two monster variants.
const int kChaserHits = 2;
const int kShooterHits = 4;

struct Legend {
    int wall, weakWall, start, chaser, shooter, portal, infected, pill, power;
};

int Packed(const LegendColour& c)
{
    return makecol(c.r, c.g, c.b);
}

// Packed in the colour depth in force, which is what the loaded image's
// pixels are converted to.
Legend MakeLegend()
{
    // Filled by position, so this order must match the fields of Legend; two swapped colours would
    // still compile.
    return Legend{
        Packed(kLegendWall),    Packed(kLegendWeakWall), Packed(kLegendStart),
        Packed(kLegendChaser),  Packed(kLegendShooter),  Packed(kLegendPortal),
        Packed(kLegendInfected), Packed(kLegendPill),    Packed(kLegendPowerUp),
    };
}

Object Placed(int kind, int x, int y)
{
    Object o;
    o.kind = kind;
    // The middle of the tile: column 3 gives x = 3.5.
    o.x = x + 0.5f;
    o.y = y + 0.5f;
    return o;
}

}  // namespace

// Throws a string literal on failure. By then the exit flag and the objects are already cleared,
// while the size and the tiles still belong to the previous map.
void Level::LoadBitmapMap(const char* filename)
{
    hasExit = false;
    objects.clear();
    // Checked first: Allegro's loaders trust the file's header and sizes.
    const std::string problem = CheckImageFile(filename, kMaxMapSide);
    if (!problem.empty()) {
        debug << LOG_AT << filename << ": " << problem << std::endl;
        throw "Error opening file";
    }
    BITMAP* image = load_bitmap(filename, nullptr);
    if (!image)
        throw "Error opening file";

    width = image->w;
    height = image->h;
    // Every tile starts afresh, so nothing of the last map's infection or timers stays. The cast
    // comes before the multiplication, which is then done in size_t rather than int.
    tiles.assign(static_cast<size_t>(width) * height, Tile());
    const Legend legend = MakeLegend();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int c = getpixel(image, x, y);
            Tile& tile = tiles[toData(x, y)];
            if (c == legend.wall) {
                tile.type = TILE_WALL;
                // Walls are finished here, so nothing is ever placed on one.
                continue;
            }
            if (c == legend.weakWall) {
                tile.type = TILE_WEAK_WALL;
                continue;
            }
            // Any other colour is floor, including one the legend does not know; the tests below
            // only add what stands on it.
            tile.type = TILE_FLOOR;
            if (c == legend.start) {
                // With several start pixels the last one in row order wins; with none the player's
                // position stays as it was.
                playerX = x + 0.5f;
                playerY = y + 0.5f;
            }
            if (c == legend.chaser) {
                Object o = Placed(KIND_MONSTER, x, y);
                o.hits = kChaserHits;
                o.variant = 0;
                objects.push_back(o);
            }
            if (c == legend.shooter) {
                Object o = Placed(KIND_MONSTER, x, y);
                o.hits = kShooterHits;
                o.variant = 1;
                objects.push_back(o);
            }
            if (c == legend.portal) {
                objects.push_back(Placed(KIND_PORTAL, x, y));
                hasExit = true;
            }
            if (c == legend.infected)
                tile.infected = true;
            if (c == legend.pill)
                objects.push_back(Placed(KIND_PILL, x, y));
            if (c == legend.power)
                objects.push_back(Placed(KIND_POWERUP, x, y));
        }
    }
    destroy_bitmap(image);
}
