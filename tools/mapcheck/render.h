// A map seen from above, for level makers: the tiles in the legend's
// colours, the start with the way the player faces, the portal, the souls
// and the lines along which they see the start, and the way the automatic
// player walked to the portal when it got there.
#pragma once

#include <string>

#include "sim/legend.h"

// What the picture adds to the legend's colours, none of them a legend
// colour, so that nothing drawn for the reader is mistaken for a tile or
// an object: the floor along which a soul sees the start, the line of
// its sight, the floor the automatic player walked on, and its way.
constexpr LegendColour kSightTint{255, 200, 200};
constexpr LegendColour kSightLine{200, 0, 0};
constexpr LegendColour kRouteTint{255, 224, 178};
constexpr LegendColour kRouteLine{255, 128, 0};

// Where things are in the picture. Tile (x, y) covers the square of
// `scale` pixels from (mapX + x * scale, mapY + y * scale); the legend
// stands to the right of the map, the title above it.
struct RenderLayout {
    int scale = 0;
    int mapX = 0, mapY = 0;
    int legendX = 0, legendY = 0;
    int width = 0, height = 0;
};

RenderLayout LayOutRender(int mapWidth, int mapHeight);

// Draws the map file as a PNG. The automatic player plays it with the
// level list `manifest`'s animations when that file is there and the map
// has no error; what it did is said on standard output, with the checker's
// lines for the map. Returns the exit status: 0 drawn, 1 drawn but the map
// has an error, 2 not drawn (the map does not load, or the picture cannot
// be written), with the reason on standard error.
int RenderMap(const std::string& mapPath, const std::string& pngPath, const std::string& manifest);
