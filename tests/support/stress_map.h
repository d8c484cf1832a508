// Big generated maps for measuring and for the tests that prove a faster
// path changed nothing: rooms joined by doors, pillars, breakable walls,
// infected floor, souls of both kinds, pills, power-ups, a portal far from
// the start, and bursts and shots already in flight. The same spec always
// gives the same map: the generator has its own random numbers and leaves
// rand() alone.
#pragma once

#include <string>
#include <vector>

#include "sim/level.h"

struct StressSpec {
    int width = 128;
    int height = 128;
    int souls = 300;            // chasers and shooters, alternately
    int infectedPercent = 20;   // share of the free floor the virus starts on
    int bullets = 50;           // bursts and shots in flight, alternately
    unsigned seed = 1;
};

// The reference density (300 souls and 50 bullets on 128 x 128) scaled to
// a map of the given size.
StressSpec StressSpecForSize(int width, int height, unsigned seed = 1);

struct StressMap {
    // One character per tile, in the tests' map alphabet: '#' wall,
    // '%' breakable wall, '.' floor, '@' player start, 'M' chaser,
    // 'S' shooter, 'P' portal, 'v' infected floor, 'c' pill, 'u' power-up.
    std::vector<std::string> rows;
    std::vector<Object> bullets;
};

StressMap GenerateStressMap(const StressSpec& spec);

// Writes the rows as a map image the game's loader reads (the format
// follows the extension; .bmp is what the game ships).
void SaveStressMap(const StressMap& map, const std::string& path);

// The map saved as an image in a temporary folder of its own, removed with
// the object.
class StressMapFile {
public:
    explicit StressMapFile(const StressMap& map);
    ~StressMapFile();
    StressMapFile(const StressMapFile&) = delete;
    StressMapFile& operator=(const StressMapFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

// Loads the saved image through the game's own loader, with a map list of
// `copies` entries of it (a portal reached or a retry loads it again), and
// puts the bullets in flight.
void LoadStressLevel(Level& level, const std::string& path, const StressMap& map, int copies = 4);
