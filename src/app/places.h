// Where the game finds its data and keeps its files.
//
// Portable: started from a folder that holds data/level.txt (a source tree,
// an unpacked archive), the game plays from there and keeps virus.cfg and
// debug.txt there, as it always has; also from a folder whose data/ lacks
// its level list when no data are installed, so that the game names what
// is wrong there. Installed: otherwise the data come
// from the folder the build installs them into, found beside the program
// (<prefix>/games/virus plays from <prefix>/share/games/virus), where the
// build said, or where VIRUS_DATA_ROOT says; the settings go to
// $XDG_CONFIG_HOME/virus/virus.cfg and the log to
// $XDG_STATE_HOME/virus/debug.txt, in folders made for the player alone,
// and the level packs' progress beside the log (beside virus.cfg when
// portable). Level packs are looked for in the XDG data folders either way.
#pragma once

#include <string>
#include <vector>

struct Places {
    bool portable = false;
    std::string root;      // the folder that holds data/, the game plays from it
    std::string settings;  // virus.cfg
    std::string log;       // debug.txt
    // Best times and their demos, a folder per collection of maps: beside
    // the data when portable, else in the state folder beside the log.
    std::string records;
    std::string levels;    // the level packs' progress, a folder per pack
    // Where level packs are installed, in the order they are looked for.
    std::vector<std::string> packFolders;
    // Every root looked at, in order, for the message when none holds the data.
    std::vector<std::string> searched;
};

// What the places depend on: the working folder, the environment and the
// program's own location. The game takes them from the process; tests
// give their own.
struct PlaceClues {
    std::string workingDir;      // absolute
    std::string programPath;     // the running program, absolute ("" when unknown)
    std::string installedRoot;   // where the build installs the data's root ("" for none)
    std::string home;            // $HOME, or the account's home folder
    std::string dataRoot;        // $VIRUS_DATA_ROOT
    std::string configHome;      // $XDG_CONFIG_HOME
    std::string stateHome;       // $XDG_STATE_HOME
    std::string dataHome;        // $XDG_DATA_HOME
    std::string dataDirs;        // $XDG_DATA_DIRS
};

PlaceClues CluesOfThisProcess();

// Works out the places. False when no root holds data/level.txt; `places`
// still says where the game looked.
bool FindPlaces(const PlaceClues& clues, Places& places);

// "No game data found: none of these folders holds data/level.txt: ..."
std::string NoDataText(const Places& places);

// Makes the folders the settings and the log go in (mode 0700 for those it
// makes). A folder that cannot be made is left to the saving and the log,
// which say so and go on.
void MakePlaceFolders(const Places& places);

// A file named on the command line, taken relative to the folder the game
// was started from, so it still names the same file once an installed game
// plays from its data's root.
std::string FromWorkingDir(const std::string& file, const std::string& workingDir);
