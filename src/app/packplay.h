// Playing a level pack in the game: its names found through the pack, its
// maps read so that a bad one names the pack and the file, and its
// progress kept in a file of its own, never in "Level".
#pragma once

#include <string>
#include <vector>

#include "app/packs.h"
#include "demo/demo.h"
#include "sim/level.h"
#include "sim/mapimage.h"

class Assets;
struct MapSource;

// The game's map reader for a pack's maps: the name found in the pack (or
// the game's data), and a map that cannot be read told as the pack's.
class PackMapReader : public MapReader {
public:
    explicit PackMapReader(PackFiles& files) : files_(files) {}
    void Read(const char* filename, MapImage& image) const override;

private:
    PackFiles& files_;
};

// What a demo recorded on the pack names: the pack, and the digests of its
// level list, of every file the list names and of the frames its
// animations name. Throws the pack's drop for a name it cannot find.
DemoData PackData(PackFiles& files);

// What a demo of one map played alone names: the map and its digest.
DemoData MapData(const std::string& map);

class PackPlay {
public:
    // `levels` is the folder of the packs' progress; empty keeps none (a
    // pack played from the command line).
    PackPlay(const Pack& pack, const std::string& gameRoot, const std::string& levels);
    ~PackPlay();
    PackPlay(const PackPlay&) = delete;
    PackPlay& operator=(const PackPlay&) = delete;

    // Loads the pack's textures, animations and map list into `assets` and
    // `world`, and has the world read its maps through the pack. Anything
    // that fails throws the pack's drop naming the file.
    void Load(Assets& assets, Level& world);
    // The map to start at: after the ones finished, or the first again once
    // all were.
    int StartMap() const;
    // Counts a finished map (GameEvents::countFinished).
    void Count(const Level& world, TickResult how);
    // Back to the first map: the pause menu's Restart.
    void Restart();
    const Pack& pack() const { return files_.pack(); }
    DemoData Data() { return PackData(files_); }
    // The pack's maps for its records, found apart from play's own lookups
    // so that the Records screen may outlive this.
    MapSource Source();
    std::string ManifestPath() const { return pack().folder + "/level.txt"; }

private:
    PackFiles files_;
    std::string levels_;
    PackMapReader reader_;
};

struct LevelsRow;

// What the Levels screen lists: the campaign, with "Level" of the maps in
// data/level.txt, then each pack with its progress.
std::vector<LevelsRow> LevelsRows(const std::string& levels, const std::vector<Pack>& packs);

// The pack the start menu's result chose, or nullptr for the campaign.
const Pack* ChosenPack(int menuResult, const std::vector<Pack>& packs);

// For --levels: the pack at `path` and every name of its list found, or
// the reason on standard error (naming the folder as `given`) and 2.
int CheckPackForPlay(const std::string& path, const std::string& given, const std::string& gameRoot, Pack& pack);
