// Where the game plays from and keeps its files: portable from a folder
// that holds the data, installed otherwise.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/places.h"
#include "fixtures.h"

namespace {

// A folder that holds data/level.txt.
std::string Root(const TempDir& dir, const std::string& name)
{
    // mkdir makes one level at a time and its result is not looked at here, so the folder above
    // name has to exist already.
    std::string root = dir.file(name);
    mkdir(root.c_str(), 0755);
    mkdir((root + "/data").c_str(), 0755);
    WriteTextFile(root + "/data/level.txt", "data/floor.bmp\n");
    return root;
}

// Each of the first four rows takes away the source that won the row before, which pins the order:
// working directory, environment, beside the program, the build's root. The later rows cover
// folders that lack the data or its list.
TEST(Places, PortableFirstThenEachInstalledRootInTurn)
{
    TempDir dir;
    const std::string here = Root(dir, "here"), env = Root(dir, "env"), built = Root(dir, "built");
    // <prefix>/games/virus plays from <prefix>/share/games/virus.
    const std::string prefix = dir.file("prefix");
    // The empty string makes the prefix itself. Parents come before children, since mkdir, here
    // and in Root below, cannot make a folder whose parent is missing.
    for (const char* folder : {"", "/games", "/share", "/share/games"})
        mkdir((prefix + folder).c_str(), 0755);
    const std::string beside = Root(dir, "prefix/share/games/virus");
    const std::string empty = dir.file("empty");
    mkdir(empty.c_str(), 0755);
    const std::string broken = dir.file("broken");
    mkdir(broken.c_str(), 0755);
    mkdir((broken + "/data").c_str(), 0755);

    struct Case {
        const char* what;
        std::string workingDir, dataRoot, program, installed;
        bool found;
        std::string root;
    } cases[] = {
        {"the data here", here, env, prefix + "/games/virus", built, true, here},
        {"the environment's root", empty, env, prefix + "/games/virus", built, true, env},
        {"beside the program", empty, "", prefix + "/games/virus", built, true, beside},
        {"where the build installed", empty, "", dir.file("elsewhere/virus"), built, true, built},
        {"an environment's root without data", empty, empty, "", built, true, built},
        {"nowhere", empty, dir.file("gone"), dir.file("bin/virus"), "", false, ""},
        // A data folder without its list: the game's own, when none is installed.
        {"a broken data folder", broken, "", "", "", true, broken},
        {"a data folder when the game is installed", broken, "", "", built, true, built},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceClues clues;
        clues.workingDir = c.workingDir;
        clues.dataRoot = c.dataRoot;
        clues.programPath = c.program;
        clues.installedRoot = c.installed;
        clues.home = dir.file("home");
        Places places;
        EXPECT_EQ(FindPlaces(clues, places), c.found);
        EXPECT_EQ(places.root, c.root);
        // Portable means that the root is the working directory, complete or broken. In the last
        // row the working directory is broken but the root is the installed one, so portable has
        // to be false.
        EXPECT_EQ(places.portable, c.root == here || c.root == broken);
        // The working directory heads the searched list even when a later root wins.
        EXPECT_EQ(places.searched.front(), c.workingDir);
        if (!c.found) {
            const std::string text = NoDataText(places);
            // The places stand in the order they were tried, and the program's path keeps its
            // bin/.. unresolved. The empty installed root adds no entry.
            EXPECT_EQ(places.searched, (std::vector<std::string>{empty, dir.file("gone"), dir.file("bin/../share/games/virus")}));
            // Looking for the newline as well proves that each folder starts a line of its own in
            // the message.
            for (const std::string& folder : places.searched)
                EXPECT_NE(text.find("\n" + folder), std::string::npos) << text;
        }
    }
}

TEST(Places, SettingsAndLogGoWhereThePlayerKeepsThem)
{
    TempDir dir;
    const std::string here = Root(dir, "here"), root = Root(dir, "root");
    struct Case {
        const char* what;
        std::string workingDir, configHome, stateHome;
        std::string settings, log;
    } cases[] = {
        {"portable", here, "/x/config", "/x/state", "virus.cfg", "debug.txt"},
        {"the XDG folders", dir.path(), "/x/config", "/x/state", "/x/config/virus/virus.cfg",
         "/x/state/virus/debug.txt"},
        {"their defaults", dir.path(), "", "", "/h/.config/virus/virus.cfg", "/h/.local/state/virus/debug.txt"},
        // A relative path is no XDG folder.
        {"relative ones", dir.path(), "config", "state", "/h/.config/virus/virus.cfg",
         "/h/.local/state/virus/debug.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceClues clues;
        clues.workingDir = c.workingDir;
        // The temporary folder holds no data folder directly, so the rows that are not portable
        // find this root and use the player's folders. In the portable row the working directory
        // wins over it and both names stay relative.
        clues.dataRoot = root;
        clues.home = "/h";
        clues.configHome = c.configHome;
        clues.stateHome = c.stateHome;
        Places places;
        ASSERT_TRUE(FindPlaces(clues, places));
        EXPECT_EQ(places.settings, c.settings);
        EXPECT_EQ(places.log, c.log);
    }
}

// The home folder is not made beforehand and both XDG folders are left empty, so MakePlaceFolders
// has to create the missing parents of the default folders too.
TEST(Places, FoldersAreMadeForThePlayerAlone)
{
    TempDir dir;
    PlaceClues clues;
    clues.workingDir = dir.path();
    clues.dataRoot = Root(dir, "root");
    clues.home = dir.file("home");
    Places places;
    ASSERT_TRUE(FindPlaces(clues, places));
    MakePlaceFolders(places);
    for (const std::string& folder : {dir.file("home/.config"), dir.file("home/.config/virus"),
                                      dir.file("home/.local/state/virus")}) {
        struct stat info;
        ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
        // The mask drops the file type bits that st_mode also carries; 0700 leaves group and
        // others without access.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
}

// Only a relative name gets the folder put in front. An empty name stays empty, so a file that was
// not given does not turn into the path of a folder.
TEST(Places, CommandLineFilesAreTakenFromWhereTheGameStarted)
{
    EXPECT_EQ(FromWorkingDir("run.demo", "/home/p"), "/home/p/run.demo");
    EXPECT_EQ(FromWorkingDir("demos/a b.demo", "/home/p"), "/home/p/demos/a b.demo");
    EXPECT_EQ(FromWorkingDir("/tmp/run.demo", "/home/p"), "/tmp/run.demo");
    EXPECT_EQ(FromWorkingDir("", "/home/p"), "");
}

}  // namespace
