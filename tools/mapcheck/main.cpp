// mapcheck: checks a level manifest and everything it names before you
// play it. Run it from the folder the game runs in (file names in the
// manifest are relative to it).
//
//   mapcheck [data/level.txt]
//   mapcheck --render MAP OUT.png
//
// Prints one line per problem and exits with 1 if any is an error.
#include <allegro.h>

#include <cstdio>
#include <cstring>

#include "check.h"
#ifdef MAPCHECK_RENDER
#include "render.h"
#endif

namespace {
const char* const kUsage =
    "usage: mapcheck [MANIFEST]\n"
    "       mapcheck --render MAP OUT.png\n"
    "       mapcheck --help\n"
    "Checks a level manifest (default data/level.txt) and every map, texture\n"
    "and animation it names, as the game reads them. File names in the\n"
    "manifest are taken relative to the current folder. Prints one line per\n"
    "problem, or \"no problems found\"; exits with 1 if any is an error.\n"
    "\n"
    "--render MAP OUT.png draws the map image MAP from above as a PNG: its\n"
    "tiles in the legend's colours, the start and the way the player faces,\n"
    "the portal, the souls and the lines along which they see the start, and\n"
    "the route of the automatic player when it reaches the portal (it plays\n"
    "with the animations of data/level.txt in the current folder). Prints the\n"
    "checker's lines for the map and what the automatic player did; exits\n"
    "with 1 if the map has an error, 2 if it cannot be drawn.\n";
}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A name starting with '-' is an option this tool does not have, not a
    // manifest: say so rather than "cannot open the manifest".
    if (argc >= 2 && std::strcmp(argv[1], "--render") == 0) {
        if (argc != 4 || argv[2][0] == '\0' || argv[3][0] == '\0') {
            std::fputs(kUsage, stderr);
            return 2;
        }
#ifdef MAPCHECK_RENDER
        return RenderMap(argv[2], argv[3], "data/level.txt");
#else
        std::fputs("mapcheck: --render needs the automatic player, which is built only with the game\n", stderr);
        return 2;
#endif
    }
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<Problem> problems = CheckManifest(argc == 2 ? argv[1] : "data/level.txt");
    for (const Problem& p : problems) std::printf("%s\n", FormatProblem(p).c_str());
    if (problems.empty()) std::printf("no problems found\n");
    return HasErrors(problems) ? 1 : 0;
}
END_OF_MAIN()
