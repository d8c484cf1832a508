// Level packs: a folder holding a level list of its own, played apart from
// the campaign. A pack's names are looked up in its folder first and then
// in the game's data, so a pack may ship only its maps and name the
// shipped textures as the campaign does (data/wall.bmp). A name that would
// leave the pack's folder is refused, and so is anything of a pack that
// cannot be loaded: such a pack sends the player back to the menu with a
// message naming the pack and the file (Severity::Drop), and the campaign
// never notices.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/error.h"

// A level list larger than this is no level list.
const long kMaxPackManifestBytes = 64L * 1024;

struct Pack {
    std::string name;    // the folder's name: what the Levels screen shows
    std::string folder;  // absolute, links resolved
    int maps = 0;        // map names in its level list
};

// The drop every refusal of a pack throws: "Level pack NAME: FILE: WHY".
GameError PackError(const std::string& pack, const std::string& file, const std::string& why);

// Names of one pack resolved against its folder, then the game's data
// (the folder the game plays from, holding data/).
class PackFiles {
public:
    PackFiles(const Pack& pack, const std::string& gameRoot);

    // The file `name` stands for: an absolute path inside the pack's folder
    // or inside the game's data/. Throws PackError for an empty or absolute
    // name, one with a ".." part, one whose file (after its links) lies
    // outside the pack, and one found in neither place.
    std::string Find(const std::string& name);

    // The name as the level list wrote it, for a path Find gave.
    std::string AsWritten(const std::string& found) const;
    // The name Find was last asked for: the file being loaded when a load
    // fails.
    const std::string& Last() const { return last_; }
    const Pack& pack() const { return pack_; }

private:
    Pack pack_;
    std::string data_;  // <game root>/data, links resolved
    std::string last_;
    std::map<std::string, std::string> written_;
};

// The pack in DIR, or in the folder of DIR when it names a level.txt.
// False, with the reason in `why`, when there is no level list there or it
// is not a file of a sensible size.
bool OpenPack(const std::string& dirOrManifest, Pack& pack, std::string& why);

// Every pack in the folders given (each holding NAME/level.txt), in the
// order of the folders and by name within one; a name found twice is the
// first folder's. Folders that are missing or unreadable give none.
std::vector<Pack> FindPacks(const std::vector<std::string>& folders);

// The folders packs are installed in: $XDG_DATA_HOME/virus/levels (or
// ~/.local/share/virus/levels), then virus/levels in each $XDG_DATA_DIRS
// entry (or /usr/local/share and /usr/share).
std::vector<std::string> PackFolders(const std::string& home, const std::string& dataHome,
                                     const std::string& dataDirs);

// Maps finished of a pack, kept in <levels>/<name>/progress: from 0 to the
// pack's maps; a missing or damaged file reads 0.
int ReadPackProgress(const std::string& levels, const Pack& pack);
// Replaces the file as a whole (see SaveSettings); false if it could not.
bool WritePackProgress(const std::string& levels, const Pack& pack, int finished);

// Every name the pack's level list holds, found as play would find them
// (the images its animations name are found when they load). The refusal's
// text, or "" when every name is found.
std::string PackNamesProblem(const Pack& pack, const std::string& gameRoot);
