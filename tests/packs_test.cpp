// Level packs: how their names become files, which folders are packs, and
// the progress each keeps.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/packs.h"
#include "fixtures.h"
#include "ui/levels.h"

namespace {

// Map names go after this text, so a level.txt made of it alone lists no maps. The tests append as
// many as a case needs.
const char* const kShippedNames =
    "data/floor.bmp data/wall.bmp 2 data/chaser.txt data/shooter.txt data/burst.bmp data/portal.txt "
    "data/virus.bmp data/pill.txt data/power.txt data/weakwall.bmp data/shot.bmp\n";

// Links are resolved because the paths compared with this result have theirs resolved too: a
// temporary folder reached through a link would otherwise spell the same file differently. A path
// that does not exist gives "".
std::string Real(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? buffer : "";
}

// mkdir makes one level at a time, so callers name a parent before its children.
void MakeFolder(const std::string& path)
{
    mkdir(path.c_str(), 0755);
}

// A game root with data/wall.bmp, and a pack "mine" beside it holding
// its own map and a texture of the same name as the game's.
struct Fixture {
    // Members are initialized in the order they are declared: dir has to stay above root and
    // packFolder, whose initializers call it.
    TempDir dir;
    std::string root = dir.file("game");
    std::string packFolder = dir.file("levels/mine");
    Pack pack;

    Fixture()
    {
        MakeFolder(root);
        MakeFolder(root + "/data");
        WriteTextFile(root + "/data/wall.bmp", "game's wall");
        WriteTextFile(root + "/data/floor.bmp", "game's floor");
        WriteTextFile(root + "/secret.txt", "beside the data, not in them");
        MakeFolder(dir.file("levels"));
        MakeFolder(packFolder);
        MakeFolder(packFolder + "/data");
        MakeFolder(packFolder + "/maps");
        WriteTextFile(packFolder + "/data/floor.bmp", "pack's floor");
        WriteTextFile(packFolder + "/maps/one.bmp", "map");
        WriteTextFile(dir.file("outside.bmp"), "outside");
        WriteTextFile(dir.file("levels/other.bmp"), "another pack's");
        // This link leaves the pack. The next is relative, so it is resolved from the pack's
        // folder and stays inside. The last, "up", leads to the folder holding the pack, so the
        // rest of the name decides: up/other.bmp lies outside, up/mine/maps/one.bmp inside.
        symlink(dir.file("outside.bmp").c_str(), (packFolder + "/out.bmp").c_str());
        symlink("maps/one.bmp", (packFolder + "/alias.bmp").c_str());
        symlink(dir.file("levels").c_str(), (packFolder + "/up").c_str());
        // The list has to be there before OpenPack runs, which refuses a folder without one.
        WriteTextFile(packFolder + "/level.txt", std::string(kShippedNames) + "maps/one.bmp\n");
        std::string why;
        // EXPECT, not ASSERT: a fatal assertion returns from its function, which GoogleTest does
        // not allow in a constructor.
        EXPECT_TRUE(OpenPack(packFolder, pack, why)) << why;
    }
};

TEST(PackFiles, NamesAreFoundInThePackThenInTheGamesDataAndNeverOutside)
{
    Fixture f;
    PackFiles files(f.pack, f.root);
    const std::string pack = Real(f.packFolder), data = Real(f.root + "/data");
    struct Case {
        const char* name;
        std::string found;     // "" when refused
        const char* refusal;   // a part of the refusal's text
    } cases[] = {
        {"maps/one.bmp", pack + "/maps/one.bmp", ""},
        {"data/floor.bmp", pack + "/data/floor.bmp", ""},  // the pack's own comes first
        {"data/wall.bmp", data + "/wall.bmp", ""},          // else the game's
        {"./maps//one.bmp", pack + "/maps/one.bmp", ""},
        {"alias.bmp", pack + "/maps/one.bmp", ""},  // a link staying inside
        {"", "", "a name is missing"},
        {"/etc/passwd", "", "refused: a pack names its files from its own folder"},
        {"../outside.bmp", "", "refused: \"..\" leaves"},
        {"maps/../../outside.bmp", "", "refused: \"..\" leaves"},
        {"data/..", "", "refused: \"..\" leaves"},
        {"out.bmp", "", "refused: it links to a file outside"},
        {"up/other.bmp", "", "refused: it links to a file outside"},
        {"up/mine/maps/one.bmp", pack + "/maps/one.bmp", ""},  // back inside after all
        {"maps/two.bmp", "", "missing: neither in the pack nor in the game's data"},
        {"secret.txt", "", "missing"},  // the game's root is not its data
        {"data", "", "not a file"},     // a folder is no file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.found.empty()) {
            EXPECT_EQ(files.Find(c.name), c.found);
            // Four of the names resolve to maps/one.bmp and one PackFiles serves all the cases, so
            // the spelling handed back must be that of the latest lookup: after "alias.bmp" the
            // same path gives "alias.bmp", no longer "./maps//one.bmp".
            EXPECT_EQ(files.AsWritten(c.found), c.name);
            continue;
        }
        try {
            files.Find(c.name);
            // Reached when Find returns instead of throwing. The failure is recorded without
            // leaving the test, so the remaining names are still tried.
            ADD_FAILURE() << "found";
        } catch (const GameError& error) {
            EXPECT_EQ(error.severity, Severity::Drop);
            // rfind with position 0 can match at the very start alone, which makes this a test for
            // a prefix.
            EXPECT_EQ(error.text.rfind("Level pack mine: ", 0), 0u) << error.text;
            EXPECT_NE(error.text.find(c.refusal), std::string::npos) << error.text;
        }
        // Last must give the name even though Find threw, so Find has to note it before refusing.
        EXPECT_EQ(files.Last(), c.name);
    }
}

TEST(PackFiles, TheWholeListIsLookedThroughBeforePlay)
{
    Fixture f;
    struct Case {
        const char* maps;
        const char* problem;  // "" for none
    } cases[] = {
        {"maps/one.bmp", ""},
        {"maps/one.bmp ../outside.bmp", "Level pack mine: ../outside.bmp: refused"},
        {"maps/one.bmp maps/gone.bmp", "Level pack mine: maps/gone.bmp: missing"},
        {"", "Level pack mine: level.txt: it lists no maps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maps);
        // f.pack was opened once, with the fixture's own list, yet each case changes the outcome
        // through the file: PackNamesProblem reads level.txt anew instead of relying on what
        // OpenPack saw.
        WriteTextFile(f.packFolder + "/level.txt", std::string(kShippedNames) + c.maps + "\n");
        // The shipped animations and the rest are the game's: give them.
        for (const char* name : {"chaser.txt", "shooter.txt", "burst.bmp", "portal.txt", "virus.bmp", "pill.txt",
                                 "power.txt", "weakwall.bmp", "shot.bmp"})
            WriteTextFile(f.root + "/data/" + name, "x");
        std::string problem = PackNamesProblem(f.pack, f.root);
        // With an empty c.problem this compares "" with "" and passes whatever came back, so the
        // next line checks that nothing was reported.
        EXPECT_EQ(problem.substr(0, std::string(c.problem).size()), c.problem);
        EXPECT_EQ(problem.empty(), *c.problem == '\0') << problem;
    }
    // A list cut short names no map and leaves later names empty.
    WriteTextFile(f.packFolder + "/level.txt", "data/floor.bmp data/wall.bmp 2 data/chaser.txt\n");
    // Both names and maps are lacking here. The missing name is what gets reported, not "it lists
    // no maps".
    EXPECT_EQ(PackNamesProblem(f.pack, f.root).rfind("Level pack mine: level.txt: a name is missing", 0), 0u);
}

TEST(Packs, OnlyFoldersWithALevelListAreFoundAndTheFirstOfANameWins)
{
    TempDir dir;
    for (const char* folder : {"home", "home/beta", "home/alpha", "home/empty", "home/.hidden", "system",
                               "system/alpha", "system/gamma"})
        MakeFolder(dir.file(folder));
    WriteTextFile(dir.file("home/beta/level.txt"), std::string(kShippedNames) + "a.bmp b.bmp c.bmp\n");
    WriteTextFile(dir.file("home/alpha/level.txt"), std::string(kShippedNames) + "a.bmp\n");
    // The list itself is in order, so the leading dot of the folder's name is what keeps this one
    // out.
    WriteTextFile(dir.file("home/.hidden/level.txt"), kShippedNames);
    WriteTextFile(dir.file("home/stray.txt"), kShippedNames);
    // Two maps here against one in home/alpha: "alpha:1" in the result shows that the folder
    // searched earlier won.
    WriteTextFile(dir.file("system/alpha/level.txt"), std::string(kShippedNames) + "x.bmp y.bmp\n");
    WriteTextFile(dir.file("system/gamma/level.txt"), std::string(kShippedNames) + "x.bmp y.bmp\n");
    MakeFolder(dir.file("system/huge"));
    WriteTextFile(dir.file("system/huge/level.txt"), std::string(kMaxPackManifestBytes + 1, ' '));

    // "missing" does not exist. It must be passed over without an error and without hiding the
    // packs of "system" after it.
    std::vector<Pack> packs = FindPacks({dir.file("home"), dir.file("missing"), dir.file("system")});
    std::vector<std::string> names;
    for (const Pack& p : packs)
        names.push_back(p.name + ":" + std::to_string(p.maps));
    // The huge one is listed, to say what is wrong with it when chosen.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha:1", "beta:3", "gamma:2", "huge:0"}));
    EXPECT_EQ(packs[0].folder, Real(dir.file("home/alpha")));

    // Given on the command line: the folder or its level list alike.
    Pack pack;
    std::string why;
    // The pack's name comes from the folder holding the list, so the path to level.txt still gives
    // "gamma".
    ASSERT_TRUE(OpenPack(dir.file("system/gamma/level.txt"), pack, why));
    EXPECT_EQ(pack.name, "gamma");
    EXPECT_FALSE(OpenPack(dir.file("home/empty"), pack, why));
    EXPECT_EQ(why, "holds no level.txt");
    EXPECT_FALSE(OpenPack(dir.file("system/huge"), pack, why));
    EXPECT_NE(why.find("larger than"), std::string::npos);
}

TEST(Packs, InstalledInTheXdgDataFolders)
{
    EXPECT_EQ(PackFolders("/h", "", ""),
              (std::vector<std::string>{"/h/.local/share/virus/levels", "/usr/local/share/virus/levels",
                                        "/usr/share/virus/levels"}));
    // The list splits at its colons into "/a", "", "relative" and "/b/". The empty and the
    // relative entry are dropped, and the rest get "/virus/levels" appended as they stand, hence
    // the double slash, which names the same folder.
    EXPECT_EQ(PackFolders("/h", "/d", "/a::relative:/b/"),
              (std::vector<std::string>{"/d/virus/levels", "/a/virus/levels", "/b//virus/levels"}));
    // A relative data home counts as unset, so the default under the home folder is used.
    EXPECT_EQ(PackFolders("/h", "relative", "/a")[0], "/h/.local/share/virus/levels");
}

TEST(Packs, ProgressIsKeptPerPackWithinItsMaps)
{
    TempDir dir;
    const std::string levels = dir.file("levels");
    // Neither pack folder exists: progress is kept under levels by the pack's name and needs
    // nothing from the pack's own folder, which may not be writable.
    Pack a{"a", "/nowhere/a", 3}, b{"b", "/nowhere/b", 2};
    EXPECT_EQ(ReadPackProgress(levels, a), 0);
    ASSERT_TRUE(WritePackProgress(levels, a, 2));
    EXPECT_EQ(ReadPackProgress(levels, a), 2);
    EXPECT_EQ(ReadPackProgress(levels, b), 0);
    EXPECT_EQ(ReadTextFile(levels + "/a/progress"), "2\n");
    struct stat info;
    ASSERT_EQ(stat((levels + "/a").c_str(), &info), 0);
    // The mask drops the file type bits. The folder made for the progress is open to its owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Damaged or beyond the pack's maps (the pack lost some): read within.
    for (const char* text : {"", "x", "-4", "99999999999999999999"}) {
        // Twenty nines do not fit in 64 bits. They must read as 0 like the other damaged texts,
        // not be cut to the map count as the 7 below is.
        WriteTextFile(levels + "/a/progress", text);
        EXPECT_EQ(ReadPackProgress(levels, a), 0) << text;
    }
    WriteTextFile(levels + "/a/progress", "7\n");
    EXPECT_EQ(ReadPackProgress(levels, a), 3);
}

TEST(LevelsScreen, LabelsFitAndNoticesWrap)
{
    EXPECT_EQ(LevelsLabel({"mine", 3, 8}), "mine  3 of 8");
    std::string longName(60, 'n');
    std::string label = LevelsLabel({longName, 12, 12});
    // The name gives way, never the numbers: "  12 of 12" takes 10 characters and ".." 2, which
    // leaves 20 of the 60 n's in a label of 32.
    EXPECT_EQ(label.size(), 32u);
    EXPECT_EQ(label.substr(label.size() - 12), "..  12 of 12");

    std::vector<std::string> lines = WrapText("Level pack mine: maps/two.bmp: missing: neither in the pack", 20);
    // Lines break at spaces while they fit in 20: "missing: neither in" has 19 characters, and "
    // the" would make it 23.
    EXPECT_EQ(lines, (std::vector<std::string>{"Level pack mine:", "maps/two.bmp:", "missing: neither in", "the pack"}));
    lines = WrapText("a " + std::string(45, 'x'), 20);
    // A word longer than a line starts on a line of its own and is cut into pieces: 45 is 20, 20
    // and 5.
    EXPECT_EQ(lines, (std::vector<std::string>{"a", std::string(20, 'x'), std::string(20, 'x'), std::string(5, 'x')}));
}

}  // namespace
