// mapcheck: checks a level manifest and everything it names before you
// play it. Run it from the folder the game runs in (file names in the
// manifest are relative to it).
//
//   mapcheck [data/level.txt]
//
// Prints one line per problem and exits with 1 if any is an error.
#include <allegro.h>

#include <cstdio>

#include "check.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: mapcheck [MANIFEST]\n");
        return 2;
    }
    std::vector<Problem> problems = CheckManifest(argc == 2 ? argv[1] : "data/level.txt");
    for (const Problem& p : problems) std::printf("%s\n", FormatProblem(p).c_str());
    if (problems.empty()) std::printf("no problems found\n");
    return HasErrors(problems) ? 1 : 0;
}
END_OF_MAIN()
