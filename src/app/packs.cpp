/*
 * Turns a folder with a level list into a Pack, resolves the names in that list to real files and
 * keeps the count of maps finished. OpenPack checks one path and FindPacks gathers the packs under
 * several folders; the Pack they give is what PackFiles, the progress functions and
 * PackNamesProblem work on. PackFiles::Find resolves links before it compares folders, tries the
 * pack and then the game's data, and throws a PackError on refusal. PackNamesProblem turns that
 * throw into text, and OpenPack reports its failures by return value.
 */
#include "app/packs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "platform/settings.h"
#include "sim/manifest.h"

namespace {

const char* const kLevelList = "level.txt";
const char* const kProgressFile = "progress";

// The path with its links and dots resolved, or "" when it does not exist.
std::string Real(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// Both paths must already be resolved. The slash test keeps /p/ab/x from counting as inside /p/a;
// the folder itself is not inside, and an empty folder holds nothing.
bool Inside(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

bool IsFile(const std::string& path, struct stat& info)
{
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool HasParentPart(const std::string& name)
{
    // Compares whole parts: "a/../b" is caught, while "a..b" is an ordinary name.
    std::istringstream parts(name);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part == "..")
            return true;
    }
    return false;
}

// Counts the maps of a level list without loading anything it names.
int MapsListed(const std::string& manifest)
{
    std::ifstream in(manifest);
    return static_cast<int>(ReadManifest(in).maps.size());
}

std::string ProgressPath(const std::string& levels, const Pack& pack)
{
    return levels + "/" + pack.name + "/" + kProgressFile;
}

}  // namespace

GameError PackError(const std::string& pack, const std::string& file, const std::string& why)
{
    return GameError{"Level pack " + pack + ": " + file + ": " + why, Severity::Drop};
}

PackFiles::PackFiles(const Pack& pack, const std::string& gameRoot) : pack_(pack), data_(Real(gameRoot + "/data"))
{
}

std::string PackFiles::Find(const std::string& name)
{
    // Set before the checks, so Last also gives a name that was refused.
    last_ = name;
    if (name.empty())
        throw PackError(pack_.name, kLevelList, "a name is missing (the list ends too early)");
    if (name[0] == '/')
        throw PackError(pack_.name, name, "refused: a pack names its files from its own folder");
    if (HasParentPart(name))
        throw PackError(pack_.name, name, "refused: \"..\" leaves the pack's folder");
    std::string found;
    std::string inPack = pack_.folder + "/" + name;
    struct stat info;
    // lstat sees the link itself, so a dangling link in the pack counts as present and is refused
    // below; with stat, the game's file of that name would take its place.
    if (lstat(inPack.c_str(), &info) == 0) {
        found = Real(inPack);
        if (!Inside(found, pack_.folder))
            throw PackError(pack_.name, name, "refused: it links to a file outside the pack's folder");
    } else {
        // Not in the pack: the game's own data, as the campaign names them.
        found = Real(FolderOf(data_) + "/" + name);
        // With data_ at /g/data, "data/wall.bmp" resolves inside it, while "wall.bmp" would be
        // /g/wall.bmp and is refused. If the data folder could not be resolved, data_ is empty and
        // nothing passes.
        if (found.empty() || !Inside(found, data_))
            throw PackError(pack_.name, name, "missing: neither in the pack nor in the game's data");
    }
    struct stat target;
    if (!IsFile(found, target))
        throw PackError(pack_.name, name, "not a file");
    // When two names lead to one file, AsWritten gives the one asked for last.
    written_[found] = name;
    return found;
}

std::string PackFiles::AsWritten(const std::string& found) const
{
    auto at = written_.find(found);
    return at == written_.end() ? found : at->second;
}

bool OpenPack(const std::string& dirOrManifest, Pack& pack, std::string& why)
{
    std::string path = Real(dirOrManifest);
    if (path.empty()) {
        why = std::string("cannot be opened: ") + strerror(errno);
        return false;
    }
    struct stat info;
    std::string manifest = path + "/" + kLevelList;
    // Whichever IsFile call succeeds leaves its result in `info`, which the size check below
    // reads. `pack` is written only after the checks have passed.
    if (IsFile(path, info)) {
        manifest = path;
        path = FolderOf(path);
    } else if (!IsFile(manifest, info)) {
        why = std::string("holds no ") + kLevelList;
        return false;
    }
    if (info.st_size > kMaxPackManifestBytes) {
        why = std::string(kLevelList) + " is larger than " + std::to_string(kMaxPackManifestBytes) + " bytes";
        return false;
    }
    pack.folder = path;
    pack.name = path.substr(path.rfind('/') + 1);
    pack.maps = MapsListed(manifest);
    return true;
}

std::vector<Pack> FindPacks(const std::vector<std::string>& folders)
{
    std::vector<Pack> packs;
    for (const std::string& folder : folders) {
        DIR* dir = opendir(folder.c_str());
        if (!dir)
            continue;
        std::vector<std::string> names;
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        }
        closedir(dir);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            // The earlier folder wins a shared name. A folder without a level list is never added,
            // so it does not hide a pack of that name in a later folder.
            bool known = std::any_of(packs.begin(), packs.end(), [&](const Pack& p) { return p.name == name; });
            Pack pack;
            std::string why;
            // Only a folder holding a level list is a pack; a stray file is
            // not. One whose list is too large is listed all the same, so
            // that choosing it says what is wrong.
            std::string manifest = folder + "/" + name + "/" + kLevelList;
            struct stat info;
            if (known || !IsFile(manifest, info))
                continue;
            if (!OpenPack(manifest, pack, why)) {
                pack.folder = Real(folder + "/" + name);
                pack.maps = 0;
            }
            // A link to a pack keeps the name it is installed under.
            pack.name = name;
            packs.push_back(pack);
        }
    }
    return packs;
}

std::vector<std::string> PackFolders(const std::string& home, const std::string& dataHome,
                                     const std::string& dataDirs)
{
    const char* const kLevels = "/virus/levels";
    std::vector<std::string> folders;
    // A relative value is no XDG folder and counts as unset.
    folders.push_back((!dataHome.empty() && dataHome[0] == '/' ? dataHome : home + "/.local/share") + kLevels);
    std::istringstream dirs(dataDirs.empty() ? std::string("/usr/local/share:/usr/share") : dataDirs);
    std::string dir;
    // "/a:b:/c" adds /a/virus/levels and /c/virus/levels; relative and empty entries are dropped.
    // The order kept here decides which pack wins in FindPacks.
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && dir[0] == '/')
            folders.push_back(dir + kLevels);
    }
    return folders;
}

int ReadPackProgress(const std::string& levels, const Pack& pack)
{
    std::ifstream in(ProgressPath(levels, pack));
    long finished = 0;
    // Text that is no number, or a number too large for a long, fails the read and gives 0. A
    // count above the pack's maps is capped below: 9 in a pack of 5 reads 5, and StartMap then
    // gives 1.
    if (!(in >> finished) || finished < 0)
        return 0;
    return static_cast<int>(std::min<long>(finished, pack.maps));
}

bool WritePackProgress(const std::string& levels, const Pack& pack, int finished)
{
    std::string folder = levels + "/" + pack.name;
    // The mkdir results are ignored because a folder that already exists fails too; a real failure
    // shows when ReplaceFile cannot write. The parent of `levels` is not made here.
    mkdir(levels.c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    return ReplaceFile(ProgressPath(levels, pack), std::to_string(finished) + "\n") == 0;
}

std::string PackNamesProblem(const Pack& pack, const std::string& gameRoot)
{
    PackFiles files(pack, gameRoot);
    try {
        std::ifstream in(pack.folder + "/" + kLevelList);
        // Names are looked up as they are read, so the first refusal throws out of ReadManifest
        // and ends the check with its text.
        ManifestNames names = ReadManifest(in, [&](const std::string& name) { files.Find(name); });
        // A field the list never reached is still empty here, and Find refuses it as a missing
        // name.
        for (const std::string* name : {&names.floor, &names.wall, &names.burst, &names.portalAnim, &names.virus,
                                        &names.pillAnim, &names.powerAnim, &names.weakWall, &names.shot})
            files.Find(*name);
        for (const std::string& map : names.maps)
            files.Find(map);
        if (names.maps.empty())
            throw PackError(pack.name, kLevelList, "it lists no maps");
    } catch (const GameError& error) {
        return error.text;
    }
    return std::string();
}
