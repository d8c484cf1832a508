// What the manifest names that is drawn or heard: the textures of the
// tiles and bullets, the frames of every animation, the game screen's font
// and the two sound effects. Loaded with the world, and made again as a
// whole when the GL context is made anew, without touching the world.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sim/anim.h"
#include "sim/manifest.h"

struct FONT;
struct SAMPLE;
class Level;

// The textures of an animation's frames, in file order.
struct AnimTextures {
    std::vector<unsigned int> frames;

    // The texture of the animation's current frame, or of frame `index`
    // (trusted: the caller keeps it in range). Throws "Can't grab images
    // from unloaded animation!" while the animation is not loaded.
    unsigned int Grab(const Anim& anim) const;
    unsigned int Grab(const Anim& anim, int index) const;
};

// The file a name of the level list (or of an animation in it) stands for;
// none for the campaign, whose names are the files' own.
using NameResolver = std::function<std::string(const std::string&)>;

// Reads an animation description file (delay, count, image names), makes a
// texture of every frame image and starts the animation's timing. Throws
// "Failed to load anim file"; lets "failed to load texture" through, and
// the animation stays unloaded then.
void LoadAnim(const char* filename, Anim& anim, AnimTextures& textures, const NameResolver& resolve = nullptr);

class Assets {
public:
    Assets() = default;
    ~Assets();
    Assets(const Assets&) = delete;
    Assets& operator=(const Assets&) = delete;

    // Makes the font, loads the sounds, then reads the manifest: every
    // monster animation as its name is read, the rest once the list is in.
    // The world gets the map list and every animation's timing. Throws the
    // game's texts, naming the first thing that failed.
    void Load(const char* manifest, Level& world);
    // Makes every texture and the font again from the files they came from,
    // for a GL context made anew: call it before anything else makes a
    // texture there. The sounds and the world stay as they are.
    void Reload();

    // Set before Load: how every name of the list and of its animations
    // becomes a file (a level pack's). The maps are only looked for: the
    // world's map reader finds them.
    NameResolver resolve;

    FONT* font = nullptr;
    SAMPLE* hitSample = nullptr;   // a burst hits a monster
    SAMPLE* hit2Sample = nullptr;  // a burst or shot hits a wall
    unsigned int wallTexture = 0;
    unsigned int weakWallTexture = 0;
    unsigned int floorTexture = 0;
    unsigned int virusTexture = 0;
    unsigned int burstTexture = 0;
    unsigned int shotTexture = 0;
    AnimTextures portalFrames;
    AnimTextures pillFrames;
    AnimTextures powerFrames;
    std::vector<AnimTextures> monsterFrames;  // entry v is drawn for variant v

private:
    void MakeFont();
    void MakeTextures(Level* world);
    void ForgetTextures();
    std::string Named(const std::string& written) const;

    ManifestNames names_;
    bool loaded_ = false;
};
