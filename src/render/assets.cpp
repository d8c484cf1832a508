/*
 * Makes the game's textures, font and sound samples from files, and makes the textures and font
 * again when the GL context is replaced. LoadGame gets the font and sounds first, then hands the
 * Assets to LoadWorld, whose calls to MakeImage and MakeAnimation each add a record to made_
 * before making the texture. Reload deletes the old textures and walks those records to fill the
 * same fields again.
 */
#include "render/assets.h"

#include <allegro.h>
#include <alleggl.h>

#include "base/debug.h"
#include "base/error.h"
#include "render/aglhelper.h"
#include "sim/level.h"

namespace {
const float kFontScale = 16.0f;

// A texture for every frame image of the file, in order.
void MakeFrames(const char* filename, const AnimFile& file, AnimTextures& textures, const NameResolver& resolve)
{
    // Reload fills the same list a second time; without this the new names would land behind the
    // deleted ones, and the frame indices would still find the old ones.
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
    // ::font is Allegro's built-in font; the plain name is the member.
    font = allegro_gl_convert_allegro_font(::font, AGL_FONT_TYPE_TEXTURED, kFontScale);
}

void Assets::Load()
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
    loaded_ = true;
}

unsigned int& Assets::TextureOf(Image image)
{
    switch (image) {
    case IMAGE_FLOOR: return floorTexture;
    case IMAGE_WALL: return wallTexture;
    case IMAGE_BURST: return burstTexture;
    case IMAGE_VIRUS: return virusTexture;
    case IMAGE_WEAK_WALL: return weakWallTexture;
    case IMAGE_SHOT: break;
    }
    return shotTexture;
}

void Assets::MakeImage(Image image, const std::string& file)
{
    // The file name goes to makeTexture as it stands, unlike the image names inside an animation
    // file, which pass through resolve.
    made_.push_back({false, image, file, 0});
    TextureOf(image) = makeTexture(file.c_str());
}

AnimTextures& Assets::FramesOf(Animation animation, size_t monster)
{
    switch (animation) {
    case ANIM_MONSTER: return monsterFrames[monster];
    case ANIM_PORTAL: break;
    case ANIM_PILL: return pillFrames;
    case ANIM_POWER: return powerFrames;
    }
    return portalFrames;
}

void Assets::MakeAnimation(Animation animation, const std::string& file, const AnimFile& frames)
{
    size_t monster = 0;
    if (animation == ANIM_MONSTER) {
        // The index is the size before the new entry, so the third monster gets 2. An index stays
        // good when monsterFrames grows and moves its entries; a pointer would not.
        monster = monsterFrames.size();
        monsterFrames.emplace_back();
    }
    made_.push_back({true, animation, file, monster});
    MakeFrames(file.c_str(), frames, FramesOf(animation, monster), resolve);
}

void Assets::ForgetTextures()
{
    // An image that was never made is still 0 here, a name glDeleteTextures ignores.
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
    // Must run while the fields still hold the old names, and before new textures exist, which
    // could have been given the same names.
    ForgetTextures();
    if (font)
        destroy_font(font);
    font = nullptr;
    MakeFont();
    // Again in the order of the first time.
    for (const Made& m : made_) {
        // MakeImage and MakeAnimation are not used here: they would append to made_ while this
        // loop walks it, and add every monster a second time.
        if (!m.animation) {
            TextureOf(static_cast<Image>(m.which)) = makeTexture(m.file.c_str());
            continue;
        }
        MakeFrames(m.file.c_str(), ReadAnimFile(m.file.c_str()), FramesOf(static_cast<Animation>(m.which), m.monster),
                   resolve);
    }
}

void LoadGame(const char* manifest, Level& world, const MapReader& maps, Assets& assets)
{
    assets.Load();
    LoadWorld(world, manifest, maps, &assets, assets.resolve);
}
