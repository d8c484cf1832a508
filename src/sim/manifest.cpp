#include "sim/manifest.h"

#include <fstream>

#include "base/debug.h"
#include "base/error.h"

namespace {

// The next token, or an empty name once the stream has failed.
std::string NextToken(std::istream& in)
{
    std::string token;
    in >> token;
    return token;
}

}  // namespace

ManifestNames ReadManifest(std::istream& in, const MonsterAnimHandler& onMonsterAnim)
{
    ManifestNames names;
    names.floor = NextToken(in);
    names.wall = NextToken(in);
    int monsters = 0;
    in >> monsters;
    for (int i = 0; i < monsters; ++i) {
        names.monsterAnims.push_back(NextToken(in));
        if (onMonsterAnim)
            onMonsterAnim(names.monsterAnims.back());
        // Past the end every name is empty: one says so, and a count far
        // beyond the file must not fill memory with more of them.
        if (!in)
            break;
    }
    names.burst = NextToken(in);
    names.portalAnim = NextToken(in);
    names.virus = NextToken(in);
    names.pillAnim = NextToken(in);
    names.powerAnim = NextToken(in);
    names.weakWall = NextToken(in);
    names.shot = NextToken(in);
    std::string map;
    while (in >> map)
        names.maps.push_back(map);
    return names;
}

ManifestNames ReadManifest(const char* path, const MonsterAnimHandler& onMonsterAnim)
{
    std::ifstream in(path);
    if (!in) {
        debug << LOG_AT << path << ": " << OpenProblemOr(path, "cannot be opened") << std::endl;
        throw FatalError("Error opening file");
    }
    return ReadManifest(in, onMonsterAnim);
}
