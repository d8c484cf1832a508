// The game's command-line options: none to play, or one of the demo modes,
// and how the game is shown.
#pragma once

#include <cstdio>
#include <string>

enum class RunMode {
    Play,      // no option: the game as always
    Record,    // --record FILE
    PlayDemo,  // --playdemo FILE
    TimeDemo,  // --timedemo FILE
    PlayMap,   // --map FILE: that map image alone, no menus, no progress
    PlayPack,  // --levels DIR: a level pack from its first map, no menus
};

struct CommandLine {
    RunMode mode = RunMode::Play;
    std::string file;  // the demo, the map or the pack, for every mode but Play
    std::string record;  // --record FILE: the demo to record, also with --map or --levels
    // -1 when not given: the remembered choice holds.
    int fullscreen = -1;  // --fullscreen 1, --window 0
    int scale = -1;       // --scale N: a window N times 800x600
    int widescreen = -1;  // --widescreen 1, --no-widescreen 0
    bool noPacing = false;  // --no-pacing
    std::string levelStat;  // --levelstat FILE: a line per finished map
    int interpolate = -1;   // --interpolate 1, --no-interpolate 0
    int frameRate = -1;     // --frame-rate N (0: the screen's)
};

// Reads argv. Returns -1 to go on with `options`; otherwise the exit status
// after printing: 0 after --help (usage on `out`) or --version, 2 after an
// unknown option, a missing FILE or scale, two modes, --fullscreen with
// --window or --scale, --widescreen with --no-widescreen, --interpolate with
// --no-interpolate, or a frame rate out of range (the reason and the usage
// on `err`).
int ParseCommandLine(int argc, const char* const* argv, CommandLine& options, FILE* out, FILE* err);

// The text --help prints.
const char* UsageText();

// "The Virus 1.0.0": what --version prints.
const char* VersionText();
