#include "platform/mapfiles.h"

#include <allegro.h>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "base/debug.h"
#include "base/error.h"
#include "platform/imagecheck.h"
#include "sim/legend.h"

namespace {
const LegendColour* const kLegend[kLegendEntries] = {
    &kLegendWall,   &kLegendWeakWall, &kLegendStart, &kLegendChaser,  &kLegendShooter,
    &kLegendPortal, &kLegendInfected, &kLegendPill,  &kLegendPowerUp,
};
// The colour depth images are read in when nothing else set one.
const int kHeadlessDepth = 32;
}  // namespace

MapFiles::MapFiles()
{
    // The tools read maps without a window: Allegro's loaders need Allegro
    // started, but no display.
    if (!system_driver && install_allegro(SYSTEM_NONE, &errno, atexit) == 0)
        set_color_depth(kHeadlessDepth);
}

BITMAP* LoadCheckedImage(const char* filename, int maxSide)
{
    // Checked first: Allegro's loaders trust the file's header and sizes.
    const std::string problem = CheckImageFile(filename, maxSide);
    if (!problem.empty()) {
        debug << LOG_AT << filename << ": " << problem << std::endl;
        return nullptr;
    }
    if (!system_driver) {
        debug << LOG_AT << filename << ": Allegro, which reads the images, could not be started" << std::endl;
        return nullptr;
    }
    BITMAP* bitmap = load_bitmap(filename, nullptr);
    // Either the file is not there to read, or Allegro has no loader for it
    // (it goes by the extension) or refused what it found.
    if (!bitmap)
        debug << LOG_AT << filename << ": " << OpenProblemOr(filename, kNotAnImage) << std::endl;
    return bitmap;
}

void MapFiles::Read(const char* filename, MapImage& image) const
{
    BITMAP* bitmap = LoadCheckedImage(filename, kMaxMapSide);
    if (!bitmap)
        throw FatalError("Error opening file");
    image.width = bitmap->w;
    image.height = bitmap->h;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels[static_cast<size_t>(y) * image.width + x] = getpixel(bitmap, x, y);
    destroy_bitmap(bitmap);
    // Packed in the colour depth in force, which is what the loaded
    // image's pixels were converted to.
    for (int i = 0; i < kLegendEntries; ++i)
        image.legend[i] = makecol(kLegend[i]->r, kLegend[i]->g, kLegend[i]->b);
}

const MapFiles& SharedMapFiles()
{
    static const MapFiles files;
    return files;
}
