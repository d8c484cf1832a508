// A map image as the world reads it: every pixel, and the legend's colours
// in the same packing, so that a pixel is a legend entry exactly when the
// two numbers are equal. The reader decodes the file; the world only
// compares numbers, whatever the packing.
#pragma once

#include <vector>

// The legend's entries (legend.h), in the order MapImage::legend holds them.
enum LegendEntry {
    LEGEND_WALL,
    LEGEND_WEAK_WALL,
    LEGEND_START,
    LEGEND_CHASER,
    LEGEND_SHOOTER,
    LEGEND_PORTAL,
    LEGEND_INFECTED,
    LEGEND_PILL,
    LEGEND_POWER_UP,
    kLegendEntries,
};

struct MapImage {
    int width = 0;
    int height = 0;
    std::vector<int> pixels;  // row by row, width * height
    int legend[kLegendEntries] = {};
};

// Reads map files for the world; whoever builds the world hands one in.
class MapReader {
public:
    virtual ~MapReader() = default;
    // Fills `image` from the file, or throws "Error opening file" (with the
    // reason in the log).
    virtual void Read(const char* filename, MapImage& image) const = 0;
};
