// What the manifest names that is drawn or heard: the textures of the
// tiles and bullets, the frames of every animation, the game screen's font
// and the two sound effects. The textures are made as the world's loader
// reads the manifest (LoadWorld with these assets as its ResourceMaker),
// and made again as a whole when the GL context is made anew, without
// touching the world.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sim/anim.h"
#include "sim/headless.h"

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

// Reads an animation description file (delay, count, image names), makes a
// texture of every frame image and starts the animation's timing. Throws
// "Failed to load anim file"; lets "failed to load texture" through, and
// the animation stays unloaded then.
void LoadAnim(const char* filename, Anim& anim, AnimTextures& textures, const NameResolver& resolve = nullptr);

class Assets : public ResourceMaker {
public:
    Assets() = default;
    ~Assets() override;
    Assets(const Assets&) = delete;
    Assets& operator=(const Assets&) = delete;

    // Makes the font and loads the sounds, before the world's loader reads
    // the manifest. Throws the game's texts, naming the first sound that
    // failed.
    void Load();
    // The world's loader hands each texture's file here.
    void MakeImage(Image image, const std::string& file) override;
    void MakeAnimation(Animation animation, const std::string& file, const AnimFile& frames) override;
    // Makes every texture and the font again from the files they came from,
    // for a GL context made anew: call it before anything else makes a
    // texture there. The sounds and the world stay as they are.
    void Reload();

    // Set before LoadGame: how every name of the list and of its animations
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
    void ForgetTextures();
    unsigned int& TextureOf(Image image);
    AnimTextures& FramesOf(Animation animation, size_t monster);

    // What was made, in the order it was, for Reload.
    struct Made {
        bool animation;
        int which;
        std::string file;
        size_t monster;  // the entry of monsterFrames, for a monster's animation
    };
    std::vector<Made> made_;
    bool loaded_ = false;
};

// The game's start: the font and the sounds, then the world from the
// manifest with every texture made on the way.
// With the assets' resolve set, the names are a level pack's.
void LoadGame(const char* manifest, Level& world, const MapReader& maps, Assets& assets);
