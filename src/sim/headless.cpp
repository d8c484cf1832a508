#include "sim/headless.h"

#include "base/error.h"
#include "sim/level.h"
#include "sim/manifest.h"

namespace {
// Frames 0 and 1 of the power-up animation double as the weapon icons.
const int kPowerFramesNeeded = 2;
}  // namespace

void LoadHeadless(Level& level, const char* manifest, const MapReader& maps,
                  const std::function<std::string(const std::string&)>& resolve)
{
    auto named = [&resolve](const std::string& name) { return resolve ? resolve(name) : name; };
    level.mapReader = &maps;
    level.monsterAnims.clear();
    ManifestNames names = ReadManifest(manifest, [&level, &named](const std::string& name) {
        Anim anim;
        anim.LoadTiming(named(name).c_str());
        level.monsterAnims.push_back(anim);
    });
    level.maps = names.maps;
    level.currentSet = false;
    level.portalAnim = Anim();
    level.pillAnim = Anim();
    level.powerAnim = Anim();
    level.portalAnim.LoadTiming(named(names.portalAnim).c_str());
    level.pillAnim.LoadTiming(named(names.pillAnim).c_str());
    level.powerAnim.LoadTiming(named(names.powerAnim).c_str());
    if (level.powerAnim.frameCount < kPowerFramesNeeded)
        throw FatalError("The power-up animation needs at least two frames: its first two are the weapon icons");
}
