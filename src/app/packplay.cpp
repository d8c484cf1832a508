#include "app/packplay.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "base/debug.h"
#include "platform/imagecheck.h"
#include "platform/mapfiles.h"
#include "platform/settings.h"
#include "render/assets.h"
#include "sim/manifest.h"
#include "ui/levels.h"
#include "ui/menu.h"

namespace {
const char* const kCampaignManifest = "data/level.txt";

std::string Because(const std::string& file, int maxSide, const std::string& otherwise)
{
    std::string problem = CheckImageFile(file.c_str(), maxSide);
    if (problem.empty())
        problem = OpenProblemOr(file.c_str(), otherwise.c_str());
    return problem;
}
}  // namespace

// The game's map reader, with a map that cannot be read told as the pack's.
class PackPlay::Reader : public MapReader {
public:
    explicit Reader(const PackFiles& files) : files_(files) {}
    void Read(const char* filename, MapImage& image) const override
    {
        try {
            SharedMapFiles().Read(filename, image);
        } catch (const GameError&) {
            throw PackError(files_.pack().name, files_.AsWritten(filename),
                            "not a map the game can read: " + Because(filename, kMaxMapSide, kNotAnImage));
        }
    }

private:
    const PackFiles& files_;
};

PackPlay::PackPlay(const Pack& pack, const std::string& gameRoot, const std::string& levels)
    : files_(pack, gameRoot), levels_(levels), reader_(new Reader(files_))
{
}

PackPlay::~PackPlay() = default;

void PackPlay::Load(Assets& assets, Level& world)
{
    assets.resolve = [this](const std::string& name) { return files_.Find(name); };
    try {
        assets.Load(ManifestPath().c_str(), world);
    } catch (const GameError& error) {
        if (error.severity == Severity::Drop)
            throw;
        // The name asked for last is the file whose load failed.
        std::string file = files_.Last().empty() ? std::string("level.txt") : files_.Last();
        std::string found = files_.Last().empty() ? ManifestPath() : files_.Find(file);
        throw PackError(pack().name, file, error.text + ": " + Because(found, kMaxTextureSide, "damaged"));
    }
    if (world.maps.empty())
        throw PackError(pack().name, "level.txt", "it lists no maps");
    world.mapReader = reader_.get();
    debug << LOG_AT << "Level pack " << pack().name << " from " << pack().folder << ", " << world.maps.size()
          << " maps" << std::endl;
}

int PackPlay::StartMap() const
{
    int finished = levels_.empty() ? 0 : ReadPackProgress(levels_, pack());
    return finished >= pack().maps ? 1 : finished + 1;
}

void PackPlay::Count(const Level& world, TickResult how)
{
    if (levels_.empty() || how != TickResult::MapFinished)
        return;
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
