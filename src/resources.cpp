// The level's resources: the textures, animations and map list named by
// the manifest, the game-screen font and the two sound effects.
#include <allegro.h>
#include <alleggl.h>

#include "aglhelper.h"
#include "level.h"
#include "manifest.h"

namespace {
const float kFontScale = 16.0f;
// Frames 0 and 1 of the power-up animation double as the weapon icons.
const size_t kPowerFramesNeeded = 2;
}  // namespace

// Built on Level(), so a failure below runs the destructor and releases
// the font and samples made so far.
Level::Level(const char* manifest) : Level()
{
    font = allegro_gl_convert_allegro_font(::font, AGL_FONT_TYPE_TEXTURED, kFontScale);
    // Both loads come before either test, so with both files missing the
    // message names the first.
    hitSample = load_wav("data/hit.wav");
    hit2Sample = load_wav("data/hit2.wav");
    if (!hitSample)
        throw "Could not load data/hit.wav";
    if (!hit2Sample)
        throw "Could not load data/hit2.wav";

    deathTimer = 200;
    playerX = 2.5f;
    playerY = 2.5f;
    playerAngle = 0.0f;
    calmness = 1.0f;
    calmFlash = 0;
    stressFlash = 0;
    weapon = WEAPON_SINGLE;
    weaponTimer = 0;

    // Monster animations are loaded as their names are read; everything
    // else waits until the whole list is in.
    ManifestNames names = ReadManifest(manifest, [this](const std::string& name) {
        Anim anim;
        anim.Load(name.c_str());
        monsterAnims.push_back(anim);
    });
    maps = names.maps;

    floorTexture = makeTexture(names.floor.c_str());
    wallTexture = makeTexture(names.wall.c_str());
    burstTexture = makeTexture(names.burst.c_str());
    portalAnim.Load(names.portalAnim.c_str());
    virusTexture = makeTexture(names.virus.c_str());
    pillAnim.Load(names.pillAnim.c_str());
    powerAnim.Load(names.powerAnim.c_str());
    if (powerAnim.frames.size() < kPowerFramesNeeded)
        throw "The power-up animation needs at least two frames: its first two are the weapon icons";
    weakWallTexture = makeTexture(names.weakWall.c_str());
    shotTexture = makeTexture(names.shot.c_str());
}
