#include "platform/settings.h"

#include <allegro.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/debug.h"

namespace {
const char* const kSection = "config";
// One slider step of the sound setting in play_sample volume units.
const float kVolumePerStep = 25.6f;

// Where SaveSettings writes; empty while the settings live in memory only.
std::string settingsPath;
// A failed save is reported once per run, not at every portal.
bool failureReported = false;

struct KeyRange {
    const char* key;
    int low;
    int high;
};
// "Level" stops one short of INT_MAX so that a portal's + 1 stays an int.
const KeyRange kRanges[] = {
    {"Level", 0, INT_MAX - 1},
    {"Music", 0, 10},
    {"Sound", 0, 10},
    {"Sensitivity", 0, 10},
};

// Allegro puts a key new to a section after the last line of that section
// that is not blank, so in a file whose sections are not parted by blank
// lines (as a person or another tool may write it) the key would land in
// the section that follows. The settings are therefore kept in the layout
// the game writes, the file as Allegro read it written out and read again,
// with a blank line after every section, the last one too: a section
// Allegro adds goes after the last line, and is parted from the section
// before by a blank line only when that line is a key.
void Load(const std::string& bytes)
{
    std::string text = SafeSettingsText(bytes);
    set_config_data(text.data(), static_cast<int>(text.size()));
    text = SettingsText() + "\n";
    set_config_data(text.data(), static_cast<int>(text.size()));
}

bool Contains(const std::vector<std::string>& names, const char* name)
{
    for (const std::string& seen : names)
        if (strcasecmp(seen.c_str(), name) == 0)
            return true;
    return false;
}

void ReportFailure(const std::string& what, int error)
{
    if (failureReported)
        return;
    failureReported = true;
    std::string text = "Settings not saved: " + what + ": " + strerror(error);
    debug << LOG_AT << text << std::endl;
    fprintf(stderr, "%s\n", text.c_str());
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Allegro finds a key by its name in any case and takes the first, so a
// key written twice (or in two cases) is written once, with the value
// Allegro reads for it.
void AppendEntries(std::string& out, const char* section)
{
    const char** names = nullptr;
    int count = list_config_entries(section, &names);
    std::vector<std::string> written;
    for (int i = 0; i < count; ++i) {
        if (Contains(written, names[i]))
            continue;
        // An empty value is no value: Allegro reads it as missing.
        const char* value = get_config_string(section, names[i], nullptr);
        if (!value)
            continue;
        out.append(names[i]).append(" = ").append(value).append("\n");
        written.push_back(names[i]);
    }
    free_config_entries(&names);
}
}  // namespace

int ReplaceFile(const std::string& path, const std::string& text)
{
    struct stat old;
    bool exists = stat(path.c_str(), &old) == 0;
    // A file the player made read-only is left alone, as it always was.
    if (exists && access(path.c_str(), W_OK) != 0)
        return errno;
    std::string temporary = path + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int error = 0;
    // The new file keeps the old one's permissions.
    if (exists && S_ISREG(old.st_mode) && fchmod(fd, old.st_mode & 07777) != 0)
        error = errno;
    if (!error && !WriteAll(fd, text))
        error = errno ? errno : EIO;
    if (!error && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error && rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error) {
        unlink(temporary.c_str());
        return error;
    }
    // The rename itself is on the disk once the folder is.
    int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return 0;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void OpenSettings(const char* path)
{
    // A missing file, a folder or a file that fails part way gives no
    // settings at all.
    std::string bytes;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buffer[4096];
        for (;;) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                bytes.clear();
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        close(fd);
    }
    Load(bytes);
    settingsPath = path;
}

void UseSettingsText(const std::string& text)
{
    Load(text);
    settingsPath.clear();
}

std::string SafeSettingsText(const std::string& bytes)
{
    std::string out = bytes;
    for (char& c : out)
        if (static_cast<unsigned char>(c) >= 0x80)
            c = '?';
    return out;
}

int ReadStoredSetting(const char* key)
{
    const char* text = get_config_string(kSection, key, nullptr);
    if (!text)
        return 0;
    // The number as Allegro's get_config_int reads it (decimal, 0x hex or
    // 0 octal; anything else 0), but a number too big for an int stops at
    // the int's limit instead of wrapping round.
    long value = strtol(text, nullptr, 0);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int ReadSetting(const char* key)
{
    int value = ReadStoredSetting(key);
    for (const KeyRange& range : kRanges) {
        if (strcasecmp(key, range.key) != 0)
            continue;
        if (value < range.low)
            return range.low;
        if (value > range.high)
            return range.high;
    }
    return value;
}

void WriteSetting(const char* key, int value)
{
    set_config_int(kSection, key, value);
    SaveSettings();
}

std::string SettingsText()
{
    std::string out;
    AppendEntries(out, nullptr);  // entries before any section come first
    const char** sections = nullptr;
    int count = list_config_sections(&sections);
    // A section named twice, in any case, is one section to Allegro: the
    // keys of every part under the first name.
    std::vector<std::string> written;
    for (int i = 0; i < count; ++i) {
        if (Contains(written, sections[i]))
            continue;
        written.push_back(sections[i]);
        if (!out.empty())
            out += "\n";
        out.append(sections[i]).append("\n");
        AppendEntries(out, sections[i]);
    }
    free_config_entries(&sections);
    return out;
}

bool SaveSettings()
{
    if (settingsPath.empty())
        return true;
    int error = ReplaceFile(settingsPath, SettingsText());
    if (error) {
        ReportFailure(settingsPath, error);
        return false;
    }
    return true;
}

int EffectVolume()
{
    // The top of the slider gives 256, but play_sample takes 0 to 255.
    int volume = static_cast<int>(ReadSetting("sound") * kVolumePerStep);
    if (volume < 0)
        return 0;
    if (volume > 255)
        return 255;
    return volume;
}

namespace {
const char* const kAccessSection = "accessibility";

// The stored value when it is one of 0..high, else 0, the default.
int ReadChoice(const char* key, int high)
{
    const char* text = get_config_string(kAccessSection, key, nullptr);
    if (!text)
        return 0;
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > high)
        return 0;
    return static_cast<int>(value);
}
}  // namespace

Accessibility ReadAccessibility()
{
    Accessibility choices;
    choices.flashes = static_cast<Flashes>(ReadChoice("Flashes", 2));
    choices.apartColours = ReadChoice("Colours", 1) == 1;
    choices.captions = ReadChoice("Captions", 1) == 1;
    choices.fixedTitle = ReadChoice("FixedTitle", 1) == 1;
    return choices;
}

void WriteAccessibility(const Accessibility& choices)
{
    set_config_int(kAccessSection, "Flashes", static_cast<int>(choices.flashes));
    set_config_int(kAccessSection, "Colours", choices.apartColours ? 1 : 0);
    set_config_int(kAccessSection, "Captions", choices.captions ? 1 : 0);
    set_config_int(kAccessSection, "FixedTitle", choices.fixedTitle ? 1 : 0);
    SaveSettings();
}
