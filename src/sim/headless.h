// The world's one loader: what the game and the headless tools (the
// automatic player, the demo checker, the soak run, the benchmarks) build a
// level from. The game's textures are made on the way, through a
// ResourceMaker; the tools make none.
#pragma once

#include <functional>
#include <string>

struct AnimFile;
class Level;
class MapReader;

// What is drawn of the manifest's resources, made as the loader comes to
// each. Whatever a call throws ends the load there, with the game's text.
class ResourceMaker {
public:
    enum Image { IMAGE_FLOOR, IMAGE_WALL, IMAGE_BURST, IMAGE_VIRUS, IMAGE_WEAK_WALL, IMAGE_SHOT };
    enum Animation { ANIM_MONSTER, ANIM_PORTAL, ANIM_PILL, ANIM_POWER };

    virtual ~ResourceMaker() = default;
    virtual void MakeImage(Image image, const std::string& file) = 0;
    // The monsters' animations come in the manifest's order (entry v for
    // variant v), each as soon as its name is read.
    virtual void MakeAnimation(Animation animation, const std::string& file, const AnimFile& frames) = 0;
};

// The file a name of the level list (or of an animation in it) stands for;
// none for the campaign, whose names are the files' own.
using NameResolver = std::function<std::string(const std::string&)>;

// Reads the manifest and keeps what the rules of play need: the map list and
// every animation's timing and number of frames; the maps are read with
// `maps`. With a maker, each resource is made as the manifest's order has
// it: the monsters' animations while the manifest is read, then the floor,
// the wall, the burst, the portal, the virus, the pill, the power-up, the
// breakable wall and the shot. Throws the game's texts for a missing
// manifest, a broken animation file or (from the maker) an image that does
// not load; without a maker an animation naming fewer images than its
// count fails as its texture would.
// With `resolve`, every name of the list is the file it gives (a level
// pack's names), each resource is made from that file, and every map is
// looked for at once, so that a missing one is told before play; the map
// list keeps the names as written, which the map reader finds (and demos
// record).
void LoadWorld(Level& level, const char* manifest, const MapReader& maps, ResourceMaker* maker,
               const NameResolver& resolve = nullptr);

// LoadWorld with nothing drawn or heard.
void LoadHeadless(Level& level, const char* manifest, const MapReader& maps, const NameResolver& resolve = nullptr);
