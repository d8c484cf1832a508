// The map reader the game and its tools hand the world: Allegro's image
// loaders, after the file has been checked (imagecheck.h). Allegro is
// started without a display if nothing started it yet.
#pragma once

#include "sim/mapimage.h"

struct BITMAP;

// Allegro's load_bitmap behind the file's check (no bigger than maxSide
// on a side); nullptr, with the file and the reason in the log, when the
// file is unsafe, unreadable or not an image, or Allegro is not running.
BITMAP* LoadCheckedImage(const char* filename, int maxSide);

class MapFiles : public MapReader {
public:
    MapFiles();
    // Packs pixels and legend in the colour depth in force, as the loaded
    // image is converted to it.
    void Read(const char* filename, MapImage& image) const override;
};

// One reader for whoever needs one: it holds nothing, and is made (starting
// Allegro if need be) on first use.
const MapFiles& SharedMapFiles();
