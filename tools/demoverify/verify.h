// The headless demo tools' work: replaying a demo file against a manifest
// and recording one from a script of inputs.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "demo/demo.h"

// Replays the demo through the rules without a window or sound and prints
// one line: the file, the map it starts on, the outcome, the ticks, and
// "digest ok" or what differs from the recording. True when everything
// matches the recording; an unreadable file, other maps, an unfinished
// recording or any difference gives false.
//
// A demo recorded on a level pack is played on the pack in `levels` (a
// folder or its level.txt) or, without one, on the pack of its name
// installed in `packFolders`, with the game's data from `gameRoot`; one
// recorded on a map alone, on that map. Its files must be those it was
// recorded on, digest for digest: else it was recorded on other data, and
// the line says which file differs.
struct DemoDataPlaces {
    std::string levels;
    std::vector<std::string> packFolders;
    std::string gameRoot = ".";
};
bool VerifyDemoFile(const std::string& path, const std::string& manifest, std::ostream& out,
                    const DemoDataPlaces& places = DemoDataPlaces());

// Records the demo at `inPath` again in the current version: the same
// header, inputs, frames and pause events played through the recorder, so
// the new file holds the same run with checkpoints and the end taken where
// the attempt ended. Prints the outcome line; false with the reason on
// `log` when the demo cannot be read or replayed, or the run it records no
// longer ends as the old file says.
bool RecordAgain(const std::string& inPath, const std::string& manifest, const std::string& outPath,
                 std::ostream& log);

// A script of inputs, one line per stretch of ticks: the count, then what is
// held, from right left w up s down a d space fire, and mouse=N for N mickeys
// in each of those ticks (read as their turn at sensitivity 0; RecordScript
// makes it at its own). Blank lines and lines from '#' on are skipped.
//   60 w space
//   10 right mouse=-4
bool ParseInputScript(const std::string& text, std::vector<DemoRun>& runs, std::string& error);

struct RecordOptions {
    std::string manifest = "data/level.txt";
    int level = 0;        // the saved "Level" the run starts from
    int sensitivity = 0;  // the "Sensitivity" setting the ticks' turns are made with
    unsigned seed = 1;
};

// Plays the script headless from the saved map, a frame before every tick as
// the timed playback draws them, and records the demo to `out` until the
// attempt ends or the script runs out (then it counts as quit). Prints the
// outcome line; false with the reason on `log` when it could not record.
bool RecordScript(const std::vector<DemoRun>& script, const RecordOptions& options, const std::string& outPath,
                  std::ostream& log);
