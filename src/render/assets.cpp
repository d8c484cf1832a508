#include "render/assets.h"

#include <allegro.h>
#include <alleggl.h>

#include "base/debug.h"
#include "base/error.h"
#include "render/aglhelper.h"
#include "sim/level.h"

namespace {
const float kFontScale = 16.0f;
// Frames 0 and 1 of the power-up animation double as the weapon icons.
const size_t kPowerFramesNeeded = 2;

// A texture for every frame image of the file, in order.
void MakeFrames(const char* filename, const AnimFile& file, AnimTextures& textures, const NameResolver& resolve)
{
    textures.frames.clear();
    for (const std::string& image : file.images) {
        // Logged first, so a failing image is the last line in the log.
        debug << LOG_AT << filename << ": " << image << std::endl;
        textures.frames.push_back(makeTexture(resolve ? resolve(image).c_str() : image.c_str()));
    }
}
}  // namespace

unsigned int AnimTextures::Grab(const Anim& anim) const
{
    return Grab(anim, anim.frame);
}

unsigned int AnimTextures::Grab(const Anim& anim, int index) const
{
    if (!anim.loaded)
        throw FatalError("Can't grab images from unloaded animation!");
    return frames[index];
}

void LoadAnim(const char* filename, Anim& anim, AnimTextures& textures, const NameResolver& resolve)
{
    AnimFile file = ReadAnimFile(filename);
    MakeFrames(filename, file, textures, resolve);
    anim.Start(file);
}

Assets::~Assets()
{
    if (hitSample)
        destroy_sample(hitSample);
    if (hit2Sample)
        destroy_sample(hit2Sample);
    if (font)
        destroy_font(font);
}

void Assets::MakeFont()
{
    font = allegro_gl_convert_allegro_font(::font, AGL_FONT_TYPE_TEXTURED, kFontScale);
}

void Assets::Load(const char* manifest, Level& world)
{
    MakeFont();
    // Both loads come before either test, so with both files missing the
    // message names the first.
    hitSample = load_wav("data/hit.wav");
    hit2Sample = load_wav("data/hit2.wav");
    if (!hitSample)
        throw FatalError("Could not load data/hit.wav");
    if (!hit2Sample)
        throw FatalError("Could not load data/hit2.wav");

    // Monster animations are loaded as their names are read; everything
    // else waits until the whole list is in.
    names_ = ReadManifest(manifest, [&](const std::string& name) {
        Anim anim;
        AnimTextures textures;
        LoadAnim(Named(name).c_str(), anim, textures, resolve);
        world.monsterAnims.push_back(anim);
        monsterFrames.push_back(textures);
    });
    world.maps = names_.maps;
    // Every map is looked for before play starts, so a missing one is told
    // at once; the list keeps the names as written, which the map reader
    // finds (and demos record).
    if (resolve) {
        for (const std::string& map : world.maps)
            resolve(map);
    }
    MakeTextures(&world);
    loaded_ = true;
}

// The nine named after the monsters, in the manifest's order of meaning.
// The world's animations start only when there is a world (the first load).
void Assets::MakeTextures(Level* world)
{
    auto anim = [&](const std::string& written, Anim Level::*timing, AnimTextures& textures) {
        std::string name = Named(written);
        if (world)
            LoadAnim(name.c_str(), world->*timing, textures, resolve);
        else
            MakeFrames(name.c_str(), ReadAnimFile(name.c_str()), textures, resolve);
    };
    auto texture = [&](const std::string& written) { return makeTexture(Named(written).c_str()); };
    floorTexture = texture(names_.floor);
    wallTexture = texture(names_.wall);
    burstTexture = texture(names_.burst);
    anim(names_.portalAnim, &Level::portalAnim, portalFrames);
    virusTexture = texture(names_.virus);
    anim(names_.pillAnim, &Level::pillAnim, pillFrames);
    anim(names_.powerAnim, &Level::powerAnim, powerFrames);
    if (powerFrames.frames.size() < kPowerFramesNeeded)
        throw FatalError("The power-up animation needs at least two frames: its first two are the weapon icons");
    weakWallTexture = texture(names_.weakWall);
    shotTexture = texture(names_.shot);
}

std::string Assets::Named(const std::string& written) const
{
    return resolve ? resolve(written) : written;
}

void Assets::ForgetTextures()
{
    std::vector<GLuint> names = {wallTexture, weakWallTexture, floorTexture, virusTexture, burstTexture, shotTexture};
    for (const AnimTextures* anim : {&portalFrames, &pillFrames, &powerFrames})
        names.insert(names.end(), anim->frames.begin(), anim->frames.end());
    for (const AnimTextures& anim : monsterFrames)
        names.insert(names.end(), anim.frames.begin(), anim.frames.end());
    // In a context made anew these names are free already, and deleting a
    // free name does nothing.
    glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
}

void Assets::Reload()
{
    if (!loaded_)
        return;
    ForgetTextures();
    if (font)
        destroy_font(font);
    font = nullptr;
    MakeFont();
    for (size_t i = 0; i < monsterFrames.size(); ++i) {
        std::string name = Named(names_.monsterAnims[i]);
        MakeFrames(name.c_str(), ReadAnimFile(name.c_str()), monsterFrames[i], resolve);
    }
    MakeTextures(nullptr);
}
