/*
 * Fills a level from a manifest: map names, animation timings and the reader for maps. Monster
 * animations are loaded from a callback while the manifest is being read, the other resources
 * afterwards in a fixed order. Without a maker the image steps do nothing, but animation files are
 * still read and checked.
 */
#include "sim/headless.h"

#include "base/error.h"
#include "sim/anim.h"
#include "sim/level.h"
#include "sim/manifest.h"

namespace {
// Frames 0 and 1 of the power-up animation double as the weapon icons.
const int kPowerFramesNeeded = 2;

// Reads the animation file, lets the maker make its frames, and starts the
// world's timing of it.
void LoadAnimation(Anim& anim, ResourceMaker::Animation which, const std::string& name, ResourceMaker* maker)
{
    AnimFile file = ReadAnimFile(name.c_str());
    if (maker)
        maker->MakeAnimation(which, name, file);
    // Runs after the maker, so an error the maker throws for the same file is the one reported.
    CheckFrameNames(name.c_str(), file);
    // Reset first, so Start finds nothing left from an earlier load.
    anim = Anim();
    anim.Start(file);
}

void LoadImage(ResourceMaker::Image which, const std::string& name, ResourceMaker* maker)
{
    if (maker)
        maker->MakeImage(which, name);
}
}  // namespace

void LoadWorld(Level& level, const char* manifest, const MapReader& maps, ResourceMaker* maker,
               const NameResolver& resolve)
{
    // An empty resolver leaves names unchanged; calling it would throw.
    auto named = [&resolve](const std::string& name) { return resolve ? resolve(name) : name; };
    // Only the address is kept, so the reader must outlive the level's use of it.
    level.mapReader = &maps;
    level.monsterAnims.clear();
    ManifestNames names = ReadManifest(manifest, [&level, maker, &named](const std::string& name) {
        Anim anim;
        LoadAnimation(anim, ResourceMaker::ANIM_MONSTER, named(name), maker);
        level.monsterAnims.push_back(anim);
    });
    level.maps = names.maps;
    if (resolve) {
        for (const std::string& map : level.maps)
            resolve(map);
    }
    // Replacing the map list leaves the old cursor invalid, and this flag keeps it from being
    // used.
    level.currentSet = false;
    level.portalAnim = Anim();
    level.pillAnim = Anim();
    level.powerAnim = Anim();
    LoadImage(ResourceMaker::IMAGE_FLOOR, named(names.floor), maker);
    LoadImage(ResourceMaker::IMAGE_WALL, named(names.wall), maker);
    LoadImage(ResourceMaker::IMAGE_BURST, named(names.burst), maker);
    LoadAnimation(level.portalAnim, ResourceMaker::ANIM_PORTAL, named(names.portalAnim), maker);
    LoadImage(ResourceMaker::IMAGE_VIRUS, named(names.virus), maker);
    LoadAnimation(level.pillAnim, ResourceMaker::ANIM_PILL, named(names.pillAnim), maker);
    LoadAnimation(level.powerAnim, ResourceMaker::ANIM_POWER, named(names.powerAnim), maker);
    if (level.powerAnim.frameCount < kPowerFramesNeeded)
        throw FatalError("The power-up animation needs at least two frames: its first two are the weapon icons");
    LoadImage(ResourceMaker::IMAGE_WEAK_WALL, named(names.weakWall), maker);
    LoadImage(ResourceMaker::IMAGE_SHOT, named(names.shot), maker);
}

void LoadHeadless(Level& level, const char* manifest, const MapReader& maps, const NameResolver& resolve)
{
    LoadWorld(level, manifest, maps, nullptr, resolve);
}
