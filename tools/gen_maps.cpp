// Turns the readable map sources into map images and writes the level
// manifest that lists every resource and the maps in play order.
//
//   gen_maps MAPDIR OUTDIR
//
// MAPDIR/campaign.txt names the map sources in play order. A source has one
// character per tile (legend in MAPDIR/README.md); lines starting with ';'
// are notes for level makers. Map images are 24-bit BMPs so every pixel
// keeps the exact legend colour the game compares against.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/raster.h"
#include "sim/legend.h"

namespace {

struct Legend {
    char ch;
    LegendColour colour;
};

// Floor is any colour the game does not know; white reads best.
constexpr LegendColour kFloorColour{255, 255, 255};

const Legend kLegend[] = {
    {'#', kLegendWall},   {'=', kLegendWeakWall}, {'.', kFloorColour},
    {'@', kLegendStart},  {'c', kLegendChaser},   {'s', kLegendShooter},
    {'O', kLegendPortal}, {'~', kLegendInfected}, {'p', kLegendPill},
    {'*', kLegendPowerUp},
};

// Every name the game reads before the maps, in manifest order.
const char* kResources =
    "data/floor.bmp data/wall.bmp\n"
    "2 data/chaser.txt data/shooter.txt\n"
    "data/burst.bmp data/portal.txt data/virus.bmp data/pill.txt data/power.txt\n"
    "data/weakwall.bmp data/shot.bmp\n";

bool readLines(const std::string& path, std::vector<std::string>& rows) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        rows.push_back(line);
    }
    return true;
}

// Checks the promises every shipped map keeps; returns an empty string when fine.
std::string validate(const std::vector<std::string>& rows) {
    if (rows.empty()) return "empty map";
    size_t w = rows[0].size();
    int starts = 0, portals = 0, sx = 0, sy = 0;
    for (size_t y = 0; y < rows.size(); ++y) {
        if (rows[y].size() != w) return "row " + std::to_string(y) + " has a different width";
        for (size_t x = 0; x < w; ++x) {
            char c = rows[y][x];
            bool known = false;
            for (const Legend& l : kLegend) known |= l.ch == c;
            if (!known) return std::string("unknown character '") + c + "'";
            bool edge = y == 0 || x == 0 || y + 1 == rows.size() || x + 1 == w;
            if (edge && c != '#') return "border must be wall at " + std::to_string(x) + "," + std::to_string(y);
            if (c == '@') ++starts, sx = (int)x, sy = (int)y;
            if (c == 'O') ++portals;
        }
    }
    if (starts != 1) return "needs exactly one start";
    if (portals < 1) return "needs a portal";
    // A portal must be reachable through floor or breakable walls.
    std::vector<std::string> seen = rows;
    std::vector<std::pair<int, int>> todo = {{sx, sy}};
    seen[sy][sx] = '#';
    bool found = false;
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        if (rows[y][x] == 'O') found = true;
        const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
            int nx = x + dx[k], ny = y + dy[k];
            if (seen[ny][nx] == '#') continue;
            seen[ny][nx] = '#';
            todo.push_back({nx, ny});
        }
    }
    if (!found) return "no portal reachable from the start";
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_maps MAPDIR OUTDIR\n");
        return 2;
    }
    std::string mapDir = argv[1], outDir = argv[2];
    std::vector<std::string> campaign;
    if (!readLines(mapDir + "/campaign.txt", campaign)) {
        std::fprintf(stderr, "gen_maps: cannot read %s/campaign.txt\n", mapDir.c_str());
        return 1;
    }
    std::string manifest = kResources;
    int failures = 0;
    for (const std::string& src : campaign) {
        std::vector<std::string> rows;
        if (!readLines(mapDir + "/" + src, rows)) {
            std::fprintf(stderr, "gen_maps: cannot read %s\n", src.c_str());
            ++failures;
            continue;
        }
        std::string err = validate(rows);
        if (!err.empty()) {
            std::fprintf(stderr, "gen_maps: %s: %s\n", src.c_str(), err.c_str());
            ++failures;
            continue;
        }
        int w = (int)rows[0].size(), h = (int)rows.size();
        std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (const Legend& l : kLegend)
                    if (l.ch == rows[y][x]) {
                        rgb[static_cast<size_t>(y * w + x) * 3] = static_cast<uint8_t>(l.colour.r);
                        rgb[(y * w + x) * 3 + 1] = static_cast<uint8_t>(l.colour.g);
                        rgb[(y * w + x) * 3 + 2] = static_cast<uint8_t>(l.colour.b);
                    }
        std::string name = src.substr(0, src.rfind('.')) + ".bmp";
        if (!writeBmp24Raw(outDir + "/" + name, w, h, rgb)) {
            std::fprintf(stderr, "gen_maps: cannot write %s\n", name.c_str());
            ++failures;
            continue;
        }
        manifest += "data/" + name + "\n";
    }
    if (!writeTextFile(outDir + "/level.txt", manifest)) {
        std::fprintf(stderr, "gen_maps: cannot write level.txt\n");
        ++failures;
    }
    return failures ? 1 : 0;
}
