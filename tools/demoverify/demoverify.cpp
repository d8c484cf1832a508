// demoverify [--manifest FILE | --levels DIR] DEMO...
// Replays every demo through the rules without a window and says whether it
// ends as recorded; exits with 1 if any does not.
#include <cstring>
#include <iostream>
#include <vector>

#include "app/packs.h"
#include "app/places.h"
#include "verify.h"

namespace {
const char* const kUsage =
    "Usage: demoverify [--manifest FILE | --levels DIR] DEMO...\n"
    "Replays each demo without a window and prints its outcome, its ticks and\n"
    "whether the end digest matches the recorded one. The manifest is\n"
    "data/level.txt unless given. A demo recorded on a level pack is played on\n"
    "the pack in DIR (a folder holding a level.txt, or that file), or else on\n"
    "the pack of its name installed in the XDG data folders; one whose files\n"
    "differ from those it was recorded on is refused, naming the file. Exits\n"
    "with 1 on any mismatch or unreadable demo.\n";
}  // namespace

int main(int argc, char** argv)
{
    std::string manifest = "data/level.txt";
    std::vector<std::string> demos;
    DemoDataPlaces places;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::cout << kUsage;
            return 0;
        }
        if (std::strcmp(argv[i], "--manifest") == 0 && i + 1 < argc) {
            manifest = argv[++i];
        } else if (std::strcmp(argv[i], "--levels") == 0 && i + 1 < argc) {
            places.levels = argv[++i];
        } else if (argv[i][0] == '-') {
            std::cerr << "demoverify: unknown option '" << argv[i] << "'\n" << kUsage;
            return 2;
        } else {
            demos.push_back(argv[i]);
        }
    }
    if (demos.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    // The packs and the game's data, found as the game finds them.
    const PlaceClues clues = CluesOfThisProcess();
    Places found;
    if (FindPlaces(clues, found))
        places.gameRoot = found.root;
    places.packFolders = found.packFolders;
    bool allOk = true;
    for (const std::string& demo : demos)
        allOk = VerifyDemoFile(demo, manifest, std::cout, places) && allOk;
    return allOk ? 0 : 1;
}
