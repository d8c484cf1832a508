// The level manifest, read from memory with every monster animation name
// handed on as the level's constructor does; then the same bytes as a level
// pack's list, every name found through the pack the way play finds them
// (in the pack, then in the game's data, never outside).
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/packs.h"
#include "sim/manifest.h"
#include "support.h"

namespace {

// A game root with a texture in data/, and a pack beside it with a map, a
// folder, a link inside and a link outside: names have something to find
// and something to be refused on.
struct PackFixture {
    std::string root;
    Pack pack;
    PackFixture()
    {
        std::string any = InputFile(reinterpret_cast<const uint8_t*>("x"), 1, "outside.bmp");
        std::string dir = any.substr(0, any.rfind('/'));
        root = dir + "/game";
        std::string folder = dir + "/mine";
        mkdir(root.c_str(), 0700);
        mkdir((root + "/data").c_str(), 0700);
        mkdir(folder.c_str(), 0700);
        mkdir((folder + "/maps").c_str(), 0700);
        InputFile(reinterpret_cast<const uint8_t*>("x"), 1, "game/data/wall.bmp");
        InputFile(reinterpret_cast<const uint8_t*>("x"), 1, "mine/maps/one.bmp");
        symlink("maps/one.bmp", (folder + "/alias.bmp").c_str());
        symlink(any.c_str(), (folder + "/out.bmp").c_str());
        symlink(dir.c_str(), (folder + "/up").c_str());
        InputFile(reinterpret_cast<const uint8_t*>("x"), 1, "mine/level.txt");
        std::string why;
        if (!OpenPack(folder, pack, why))
            abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    size_t names = 0;
    ManifestNames read = ReadManifest(in, [&](const std::string& name) { names += name.size(); });
    Keep(names + read.maps.size());

    static PackFixture fixture;
    InputFile(data, size, "mine/level.txt");
    Keep(PackNamesProblem(fixture.pack, fixture.root).size());
    return 0;
}
