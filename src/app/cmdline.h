// The game's command-line options: none to play, or one of the demo modes.
#pragma once

#include <cstdio>
#include <string>

enum class RunMode {
    Play,      // no option: the game as always
    Record,    // --record FILE
    PlayDemo,  // --playdemo FILE
    TimeDemo,  // --timedemo FILE
};

struct CommandLine {
    RunMode mode = RunMode::Play;
    std::string file;  // the demo, for every mode but Play
};

// Reads argv. Returns -1 to go on with `options`; otherwise the exit status
// after printing: 0 after --help (usage on `out`) or --version, 2 after an unknown
// option, a missing FILE or two modes (the reason and the usage on `err`).
int ParseCommandLine(int argc, const char* const* argv, CommandLine& options, FILE* out, FILE* err);

// The text --help prints.
const char* UsageText();

// "The Virus 1.0.0": what --version prints.
const char* VersionText();
