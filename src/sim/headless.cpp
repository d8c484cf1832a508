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
    CheckFrameNames(name.c_str(), file);
    anim = Anim();
    anim.Start(file);
}

void LoadImage(ResourceMaker::Image which, const std::string& name, ResourceMaker* maker)
{
    if (maker)
        maker->MakeImage(which, name);
}
}  // namespace

void LoadWorld(Level& level, const char* manifest, const MapReader& maps, ResourceMaker* maker)
{
    level.mapReader = &maps;
    level.monsterAnims.clear();
    ManifestNames names = ReadManifest(manifest, [&level, maker](const std::string& name) {
        Anim anim;
        LoadAnimation(anim, ResourceMaker::ANIM_MONSTER, name, maker);
        level.monsterAnims.push_back(anim);
    });
    level.maps = names.maps;
    level.currentSet = false;
    level.portalAnim = Anim();
    level.pillAnim = Anim();
    level.powerAnim = Anim();
    LoadImage(ResourceMaker::IMAGE_FLOOR, names.floor, maker);
    LoadImage(ResourceMaker::IMAGE_WALL, names.wall, maker);
    LoadImage(ResourceMaker::IMAGE_BURST, names.burst, maker);
    LoadAnimation(level.portalAnim, ResourceMaker::ANIM_PORTAL, names.portalAnim, maker);
    LoadImage(ResourceMaker::IMAGE_VIRUS, names.virus, maker);
    LoadAnimation(level.pillAnim, ResourceMaker::ANIM_PILL, names.pillAnim, maker);
    LoadAnimation(level.powerAnim, ResourceMaker::ANIM_POWER, names.powerAnim, maker);
    if (level.powerAnim.frameCount < kPowerFramesNeeded)
        throw FatalError("The power-up animation needs at least two frames: its first two are the weapon icons");
    LoadImage(ResourceMaker::IMAGE_WEAK_WALL, names.weakWall, maker);
    LoadImage(ResourceMaker::IMAGE_SHOT, names.shot, maker);
}

void LoadHeadless(Level& level, const char* manifest, const MapReader& maps)
{
    LoadWorld(level, manifest, maps, nullptr);
}
