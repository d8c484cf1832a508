// demoverify [--manifest FILE] DEMO...
// Replays every demo through the rules without a window and says whether it
// ends as recorded; exits with 1 if any does not.
#include <cstring>
#include <iostream>
#include <vector>

#include "verify.h"

namespace {
const char* const kUsage =
    "Usage: demoverify [--manifest FILE] DEMO...\n"
    "Replays each demo without a window and prints its outcome, its ticks and\n"
    "whether the end digest matches the recorded one. The manifest is\n"
    "data/level.txt unless given. Exits with 1 on any mismatch or unreadable\n"
    "demo.\n";
}  // namespace

int main(int argc, char** argv)
{
    std::string manifest = "data/level.txt";
    std::vector<std::string> demos;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::cout << kUsage;
            return 0;
        }
        if (std::strcmp(argv[i], "--manifest") == 0 && i + 1 < argc) {
            manifest = argv[++i];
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
    bool allOk = true;
    for (const std::string& demo : demos)
        allOk = VerifyDemoFile(demo, manifest, std::cout) && allOk;
    return allOk ? 0 : 1;
}
