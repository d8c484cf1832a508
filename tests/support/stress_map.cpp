#include "stress_map.h"

#include <allegro.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <unistd.h>

#include "platform/mapfiles.h"
#include <utility>

#include "sim/legend.h"

namespace {

// The density every size is scaled from.
const int kReferenceArea = 128 * 128;
const int kReferenceSouls = 300;
const int kReferenceBullets = 50;

// Rooms of 7 x 7 between wall lines; a line segment is sometimes left out,
// which makes halls and long sight lines.
const int kRoom = 8;
const int kOpenSegmentPercent = 15;
const int kDoorWidth = 2;
const int kWeakWallPercent = 10;
const int kPillarPercent = 2;
// Souls keep this far from the start, so the player is not mobbed at once.
const int kSoulClearance = 4;
const int kTilesPerPill = 512;
const int kTilesPerPowerUp = 1024;
// Bullets as the game makes them: speed per tick and lifetime.
const float kBurstSpeed = 0.2f;
const int kBurstLife = 20;
const float kShotSpeed = 0.1f;
const int kShotLife = 80;

// std::mt19937's output is fixed by the standard; its distributions are
// not, so the draws below use plain arithmetic on the raw numbers.
class Draw {
public:
    explicit Draw(unsigned seed) : engine_(seed) {}
    int Below(int n) { return n > 0 ? static_cast<int>(engine_() % static_cast<uint32_t>(n)) : 0; }
    bool Percent(int p) { return Below(100) < p; }
    float Unit() { return static_cast<float>(engine_() >> 8) / static_cast<float>(1 << 24); }

private:
    std::mt19937 engine_;
};

char& At(StressMap& map, int x, int y)
{
    return map.rows[y][x];
}

// A wall line segment from (x0, y0), `length` tiles along (dx, dy), with a
// door or left out entirely.
void WallSegment(StressMap& map, Draw& draw, int x0, int y0, int dx, int dy, int length)
{
    if (draw.Percent(kOpenSegmentPercent))
        return;
    int door = draw.Below(length - kDoorWidth + 1);
    for (int i = 0; i < length; ++i) {
        if (i >= door && i < door + kDoorWidth)
            continue;
        At(map, x0 + i * dx, y0 + i * dy) = draw.Percent(kWeakWallPercent) ? '%' : '#';
    }
}

// The floor tile nearest to (x, y) that is still plain floor.
std::pair<int, int> NearestFloor(const StressMap& map, int x, int y)
{
    int height = static_cast<int>(map.rows.size());
    int width = static_cast<int>(map.rows[0].size());
    for (int radius = 0; radius < width + height; ++radius) {
        for (int j = y - radius; j <= y + radius; ++j) {
            for (int i = x - radius; i <= x + radius; ++i) {
                if (i < 0 || j < 0 || i >= width || j >= height)
                    continue;
                if (map.rows[j][i] == '.')
                    return {i, j};
            }
        }
    }
    return {x, y};
}

// Every plain floor tile, in a random order of its own.
std::vector<std::pair<int, int>> ShuffledFloor(const StressMap& map, Draw& draw)
{
    std::vector<std::pair<int, int>> floor;
    for (int y = 0; y < static_cast<int>(map.rows.size()); ++y)
        for (int x = 0; x < static_cast<int>(map.rows[y].size()); ++x)
            if (map.rows[y][x] == '.')
                floor.push_back({x, y});
    for (size_t i = floor.size(); i > 1; --i)
        std::swap(floor[i - 1], floor[static_cast<size_t>(draw.Below(static_cast<int>(i)))]);
    return floor;
}

}  // namespace

StressSpec StressSpecForSize(int width, int height, unsigned seed)
{
    StressSpec spec;
    spec.width = width;
    spec.height = height;
    long area = static_cast<long>(width) * height;
    spec.souls = static_cast<int>(kReferenceSouls * area / kReferenceArea);
    spec.bullets = static_cast<int>(kReferenceBullets * area / kReferenceArea);
    spec.seed = seed;
    return spec;
}

StressMap GenerateStressMap(const StressSpec& spec)
{
    Draw draw(spec.seed);
    StressMap map;
    const int w = spec.width, h = spec.height;
    map.rows.assign(h, std::string(w, '.'));
    for (int x = 0; x < w; ++x)
        At(map, x, 0) = At(map, x, h - 1) = '#';
    for (int y = 0; y < h; ++y)
        At(map, 0, y) = At(map, w - 1, y) = '#';

    // Inner wall lines every kRoom tiles, one segment per room side.
    for (int x = kRoom; x < w - 1; x += kRoom)
        for (int y = 1; y < h - 1; y += kRoom)
            WallSegment(map, draw, x, y, 0, 1, std::min(kRoom - 1, h - 1 - y));
    for (int y = kRoom; y < h - 1; y += kRoom)
        for (int x = 1; x < w - 1; x += kRoom)
            WallSegment(map, draw, x, y, 1, 0, std::min(kRoom - 1, w - 1 - x));
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
            if (At(map, x, y) == '.' && draw.Percent(kPillarPercent))
                At(map, x, y) = '#';

    // The start in the middle of the room nearest the centre of the map.
    std::pair<int, int> start = NearestFloor(map, w / 2 / kRoom * kRoom + kRoom / 2, h / 2 / kRoom * kRoom + kRoom / 2);
    At(map, start.first, start.second) = '@';
    std::pair<int, int> portal = NearestFloor(map, w - 4, h - 4);
    At(map, portal.first, portal.second) = 'P';

    std::vector<std::pair<int, int>> floor = ShuffledFloor(map, draw);
    size_t next = 0;
    auto take = [&](bool awayFromStart) -> std::pair<int, int>* {
        while (next < floor.size()) {
            std::pair<int, int>& tile = floor[next++];
            if (awayFromStart && std::abs(tile.first - start.first) < kSoulClearance &&
                std::abs(tile.second - start.second) < kSoulClearance)
                continue;
            return &tile;
        }
        return nullptr;
    };
    for (int i = 0; i < spec.souls; ++i) {
        std::pair<int, int>* tile = take(true);
        if (!tile)
            break;
        At(map, tile->first, tile->second) = i % 2 ? 'S' : 'M';
    }
    int area = w * h;
    for (int i = 0; i < area / kTilesPerPill; ++i)
        if (std::pair<int, int>* tile = take(false))
            At(map, tile->first, tile->second) = 'c';
    for (int i = 0; i < area / kTilesPerPowerUp; ++i)
        if (std::pair<int, int>* tile = take(false))
            At(map, tile->first, tile->second) = 'u';

    // The virus on a share of what is left of the free floor.
    std::vector<std::pair<int, int>> rest = ShuffledFloor(map, draw);
    size_t infected = rest.size() * static_cast<size_t>(spec.infectedPercent) / 100;
    for (size_t i = 0; i < infected; ++i)
        At(map, rest[i].first, rest[i].second) = 'v';

    // Bullets somewhere over the floor, flying every way, part-way through
    // their lives.
    std::vector<std::pair<int, int>> open;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (At(map, x, y) == '.' || At(map, x, y) == 'v')
                open.push_back({x, y});
    for (int i = 0; i < spec.bullets && !open.empty(); ++i) {
        const std::pair<int, int>& tile = open[static_cast<size_t>(draw.Below(static_cast<int>(open.size())))];
        float angle = draw.Unit() * 2.0f * static_cast<float>(M_PI);
        bool burst = i % 2 == 0;
        float speed = burst ? kBurstSpeed : kShotSpeed;
        int life = draw.Below((burst ? kBurstLife : kShotLife) + 1);
        map.bullets.push_back(MakeBullet(burst ? KIND_BURST : KIND_SHOT, tile.first + draw.Unit(),
                                         tile.second + draw.Unit(), -std::sin(angle) * speed,
                                         std::cos(angle) * speed, life));
    }
    return map;
}

void SaveStressMap(const StressMap& map, const std::string& path)
{
    struct Entry {
        char c;
        LegendColour colour;
    };
    static const Entry kColours[] = {
        {'#', kLegendWall},    {'%', kLegendWeakWall}, {'@', kLegendStart},
        {'M', kLegendChaser},  {'S', kLegendShooter},  {'P', kLegendPortal},
        {'v', kLegendInfected}, {'c', kLegendPill},    {'u', kLegendPowerUp},
    };
    int h = static_cast<int>(map.rows.size());
    int w = h ? static_cast<int>(map.rows[0].size()) : 0;
    BITMAP* bmp = create_bitmap_ex(24, w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Plain floor: a grey that is not in the legend.
            int colour = makecol24(200, 200, 200);
            for (const Entry& e : kColours)
                if (e.c == map.rows[y][x])
                    colour = makecol24(e.colour.r, e.colour.g, e.colour.b);
            putpixel(bmp, x, y, colour);
        }
    }
    save_bitmap(path.c_str(), bmp, nullptr);
    destroy_bitmap(bmp);
}

StressMapFile::StressMapFile(const StressMap& map)
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/virus-stress-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    dir_ = buffer.data();
    path_ = dir_ + "/stress.bmp";
    SaveStressMap(map, path_);
}

StressMapFile::~StressMapFile()
{
    unlink(path_.c_str());
    rmdir(dir_.c_str());
}

void LoadStressLevel(Level& level, const std::string& path, const StressMap& map, int copies)
{
    level.maps.assign(static_cast<size_t>(copies), path);
    level.currentSet = false;
    if (!level.mapReader)
        level.mapReader = &SharedMapFiles();
    level.NextMap();
    for (const Object& bullet : map.bullets)
        level.objects.push_back(bullet);
}
