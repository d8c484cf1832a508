/*
 * Plays one level pack: PackPlay loads its textures and maps, says which map to start at and
 * records finished ones, while free functions build the digests a demo names and the rows of the
 * Levels screen. Names go through PackFiles::Find, and a load that fails becomes a PackError
 * naming the pack and the file. Load, Data and the map reader share one PackFiles, whose last
 * looked-up name tells Load which file broke. Source hands out a copy of it, so that records can
 * outlive play.
 */
#include "app/packplay.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "app/attempts.h"
#include "base/debug.h"
#include "platform/imagecheck.h"
#include "platform/mapfiles.h"
#include "platform/settings.h"
#include "render/assets.h"
#include "sim/anim.h"
#include "sim/manifest.h"
#include "ui/levels.h"
#include "ui/menu.h"

namespace {
const char* const kCampaignManifest = "data/level.txt";
const char* const kLevelList = "level.txt";

std::string Because(const std::string& file, int maxSide, const std::string& otherwise)
{
    std::string problem = CheckImageFile(file.c_str(), maxSide);
    if (problem.empty())
        problem = OpenProblemOr(file.c_str(), otherwise.c_str());
    return problem;
}
}  // namespace

void PackMapReader::Read(const char* filename, MapImage& image) const
{
    // Find stays outside the try: its refusals already name the pack and the file, and inside they
    // would be rewrapped as an unreadable map.
    std::string found = files_.Find(filename);
    try {
        SharedMapFiles().Read(found.c_str(), image);
    } catch (const GameError&) {
        throw PackError(files_.pack().name, filename,
                        "not a map the game can read: " + Because(found, kMaxMapSide, kNotAnImage));
    }
}

DemoData PackData(PackFiles& files)
{
    DemoData data;
    data.kind = DEMO_DATA_PACK;
    data.name = files.pack().name;
    std::string manifest = files.pack().folder + "/" + kLevelList;
    std::vector<std::string> names;
    std::ifstream in(manifest);
    ManifestNames listed = ReadManifest(in, [&](const std::string& name) { names.push_back(name); });
    for (const std::string* name : {&listed.floor, &listed.wall, &listed.burst, &listed.portalAnim, &listed.virus,
                                    &listed.pillAnim, &listed.powerAnim, &listed.weakWall, &listed.shot})
        names.push_back(*name);
    names.insert(names.end(), listed.maps.begin(), listed.maps.end());
    // Entries are unique by the name as written, not by path: a repeated name is digested once, at
    // its first place, while two spellings of one file give two entries.
    auto add = [&](const std::string& name, const std::string& path) {
        for (const DemoDataFile& known : data.files) {
            if (known.name == name)
                return;
        }
        DemoDataFile file;
        file.name = name;
        if (!FileDigest(path, file.digest))
            throw PackError(data.name, name, "cannot be read");
        data.files.push_back(file);
    };
    add(kLevelList, manifest);
    for (const std::string& name : names)
        add(name, files.Find(name));
    // And the frames the animations name, which are textures too.
    for (const std::string* anim : {&listed.portalAnim, &listed.pillAnim, &listed.powerAnim}) {
        for (const std::string& image : ReadAnimFile(files.Find(*anim).c_str()).images)
            add(image, files.Find(image));
    }
    for (const std::string& anim : listed.monsterAnims) {
        for (const std::string& image : ReadAnimFile(files.Find(anim).c_str()).images)
            add(image, files.Find(image));
    }
    return data;
}

DemoData MapData(const std::string& map)
{
    DemoData data;
    data.kind = DEMO_DATA_MAP;
    // "maps/a.bmp" gives "a.bmp"; with no slash, npos + 1 wraps to 0 and the whole string is kept.
    data.name = map.substr(map.rfind('/') + 1);
    DemoDataFile file;
    file.name = map;
    if (FileDigest(map, file.digest))
        data.files.push_back(file);
    return data;
}

// reader_ holds a reference to files_, so the two must live together; a copied reader would still
// look names up through the original's files_.
PackPlay::PackPlay(const Pack& pack, const std::string& gameRoot, const std::string& levels)
    : files_(pack, gameRoot), levels_(levels), reader_(files_)
{
}

PackPlay::~PackPlay() = default;

void PackPlay::Load(Assets& assets, Level& world)
{
    std::ifstream list(ManifestPath(), std::ios::binary | std::ios::ate);
    if (!list)
        throw PackError(pack().name, kLevelList, "cannot be opened");
    if (static_cast<long>(list.tellg()) > kMaxPackManifestBytes)
        throw PackError(pack().name, kLevelList,
                        "larger than " + std::to_string(kMaxPackManifestBytes) + " bytes, which no level list is");
    // The lambda keeps `this`, so `assets` must not resolve names after this object is gone.
    assets.resolve = [this](const std::string& name) { return files_.Find(name); };
    try {
        LoadGame(ManifestPath().c_str(), world, reader_, assets);
    } catch (const GameError& error) {
        if (error.severity == Severity::Drop)
            throw;
        // The name asked for last is the file whose load failed.
        std::string file = files_.Last().empty() ? std::string(kLevelList) : files_.Last();
        // Had the last Find refused its name, that Drop would have been rethrown above, so asking
        // again yields the path. With no name asked for yet, the level list itself is blamed.
        std::string found = files_.Last().empty() ? ManifestPath() : files_.Find(file);
        throw PackError(pack().name, file, error.text + ": " + Because(found, kMaxTextureSide, "damaged"));
    }
    if (world.maps.empty())
        throw PackError(pack().name, kLevelList, "it lists no maps");
    debug << LOG_AT << "Level pack " << pack().name << " from " << pack().folder << ", " << world.maps.size()
          << " maps" << std::endl;
}

MapSource PackPlay::Source()
{
    struct Found {
        explicit Found(const PackFiles& pack) : files(pack), reader(files) {}
        PackFiles files;
        PackMapReader reader;
    };
    auto found = std::make_shared<Found>(files_);
    MapSource source;
    source.manifest = ManifestPath();
    // An aliasing pointer: it points at the reader but owns the whole Found, whose files the
    // reader refers to. The resolver below holds Found too, so either one keeps the files alive.
    source.reader = std::shared_ptr<const MapReader>(found, &found->reader);
    source.resolve = [found](const std::string& name) { return found->files.Find(name); };
    source.data = Data();
    return source;
}

int PackPlay::StartMap() const
{
    int finished = levels_.empty() ? 0 : ReadPackProgress(levels_, pack());
    // In a pack of 5, 2 finished gives map 3 and 5 finished gives map 1. An empty pack gives 1, as
    // 0 >= 0.
    return finished >= pack().maps ? 1 : finished + 1;
}

void PackPlay::Count(const Level& world, TickResult how)
{
    if (levels_.empty() || how != TickResult::MapFinished)
        return;
    // The map's number is stored as the count of finished maps: 3 is stored for map 3, and
    // StartMap then gives 4 in a longer pack. A failed save is logged and play goes on.
    if (!WritePackProgress(levels_, pack(), world.MapNumber()))
        debug << LOG_AT << "Level pack " << pack().name << ": its progress could not be saved in " << levels_
              << std::endl;
}

void PackPlay::Restart()
{
    if (!levels_.empty())
        WritePackProgress(levels_, pack(), 0);
}

std::vector<LevelsRow> LevelsRows(const std::string& levels, const std::vector<Pack>& packs)
{
    std::vector<LevelsRow> rows;
    LevelsRow campaign;
    campaign.name = "The campaign";
    std::ifstream manifest(kCampaignManifest);
    campaign.maps = static_cast<int>(ReadManifest(manifest).maps.size());
    campaign.finished = std::min(ReadSetting("Level"), campaign.maps);
    // The campaign has to be row 0, with the packs after it in their given order, since ChosenPack
    // turns row n into packs[n - 1].
    rows.push_back(campaign);
    for (const Pack& pack : packs) {
        LevelsRow row;
        row.name = pack.name;
        row.maps = pack.maps;
        row.finished = ReadPackProgress(levels, pack);
        rows.push_back(row);
    }
    return rows;
}

const Pack* ChosenPack(int menuResult, const std::vector<Pack>& packs)
{
    if (menuResult != kMenuLevels)
        return nullptr;
    int row = ChosenLevels();
    // The pointer goes into `packs`, so it holds until that vector changes or goes. Row 0 and rows
    // out of range give nullptr.
    return row >= 1 && row <= static_cast<int>(packs.size()) ? &packs[row - 1] : nullptr;
}

int CheckPackForPlay(const std::string& path, const std::string& given, const std::string& gameRoot, Pack& pack)
{
    std::string why;
    if (!OpenPack(path, pack, why)) {
        fprintf(stderr, "virus: %s: not a level pack: %s\n", given.c_str(), why.c_str());
        return 2;
    }
    // Without the game's data the start-up says what is wrong with them.
    if (gameRoot.empty())
        return 0;
    why = PackNamesProblem(pack, gameRoot);
    if (!why.empty()) {
        fprintf(stderr, "virus: %s\n", why.c_str());
        return 2;
    }
    return 0;
}
