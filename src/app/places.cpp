#include "app/places.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/packs.h"
#include "platform/settings.h"

namespace {

const char* const kManifest = "/data/level.txt";
const char* const kGameFolder = "/virus";
// From the program in <prefix>/games to the data's root.
const char* const kBesideTheProgram = "/../share/games/virus";

std::string Env(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

bool IsFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The XDG base folder, or its default under the home folder. A relative
// value is not an XDG folder and counts as unset.
std::string BaseFolder(const std::string& xdg, const std::string& home, const char* fallback)
{
    if (!xdg.empty() && xdg[0] == '/')
        return xdg;
    return home + fallback;
}

// Makes every missing folder of `path` with mode 0700.
void MakeFolders(const std::string& path)
{
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

// Everything relative to the working folder, as the game always played.
bool PlayHere(const PlaceClues& clues, Places& places)
{
    places = Places();
    places.portable = true;
    places.root = clues.workingDir;
    places.settings = "virus.cfg";
    places.log = "debug.txt";
    places.records = "records";
    places.levels = "levels";
    places.packFolders = PackFolders(clues.home, clues.dataHome, clues.dataDirs);
    places.searched.push_back(clues.workingDir);
    return true;
}

}  // namespace

PlaceClues CluesOfThisProcess()
{
    PlaceClues clues;
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer))
        clues.workingDir = buffer;
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0) {
        buffer[length] = '\0';
        clues.programPath = buffer;
    }
#ifdef VIRUS_INSTALLED_ROOT
    clues.installedRoot = VIRUS_INSTALLED_ROOT;
#endif
    clues.home = Env("HOME");
    if (clues.home.empty()) {
        if (const passwd* account = getpwuid(getuid()))
            clues.home = account->pw_dir ? account->pw_dir : "";
    }
    clues.dataRoot = Env("VIRUS_DATA_ROOT");
    clues.configHome = Env("XDG_CONFIG_HOME");
    clues.stateHome = Env("XDG_STATE_HOME");
    clues.dataHome = Env("XDG_DATA_HOME");
    clues.dataDirs = Env("XDG_DATA_DIRS");
    return clues;
}

bool FindPlaces(const PlaceClues& clues, Places& places)
{
    if (IsFile(clues.workingDir + kManifest))
        return PlayHere(clues, places);
    places = Places();
    places.searched.push_back(clues.workingDir);
    std::vector<std::string> roots;
    if (!clues.dataRoot.empty())
        roots.push_back(clues.dataRoot);
    if (!clues.programPath.empty())
        roots.push_back(FolderOf(clues.programPath) + kBesideTheProgram);
    if (!clues.installedRoot.empty())
        roots.push_back(clues.installedRoot);
    places.settings = BaseFolder(clues.configHome, clues.home, "/.config") + kGameFolder + "/virus.cfg";
    places.log = BaseFolder(clues.stateHome, clues.home, "/.local/state") + kGameFolder + "/debug.txt";
    places.records = BaseFolder(clues.stateHome, clues.home, "/.local/state") + kGameFolder + "/records";
    places.levels = FolderOf(places.log) + "/levels";
    places.packFolders = PackFolders(clues.home, clues.dataHome, clues.dataDirs);
    for (const std::string& root : roots) {
        places.searched.push_back(root);
        if (IsFile(root + kManifest)) {
            // Said plainly in the log: /usr/share/games/virus, not
            // /usr/games/../share/games/virus.
            char plain[PATH_MAX];
            places.root = realpath(root.c_str(), plain) ? plain : root;
            return true;
        }
    }
    // A data folder here, though without its level list, and none
    // installed: it is the game's own folder, and the game says what is
    // wrong with its data as it always has.
    if (IsFolder(clues.workingDir + "/data"))
        return PlayHere(clues, places);
    return false;
}

std::string NoDataText(const Places& places)
{
    std::string text = "No game data found: none of these folders holds data/level.txt:";
    for (const std::string& folder : places.searched)
        text += "\n" + folder;
    return text;
}

void MakePlaceFolders(const Places& places)
{
    if (places.portable)
        return;
    MakeFolders(FolderOf(places.settings));
    MakeFolders(FolderOf(places.log));
}

std::string FromWorkingDir(const std::string& file, const std::string& workingDir)
{
    if (file.empty() || file[0] == '/' || workingDir.empty())
        return file;
    return workingDir + "/" + file;
}
