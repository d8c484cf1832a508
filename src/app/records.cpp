/*
 * Reads, checks and saves best-time records as small text files, and reads par times from a list.
 * SaveRecord writes a demo, then the record that names it, and afterwards deletes superseded
 * demos. ReadRecord accepts a record when its text parses, its map and contents match and its demo
 * is readable. Both rely on ParseRecord and RecordFileName, so a change of format must be made
 * there and in RecordText together.
 */
#include "app/records.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/settings.h"

const char* const kCampaignCollection = "campaign";

namespace {

// Record files are a few lines; anything bigger is not one.
const size_t kMaxRecordBytes = 4096;
const long kMaxTicks = 1L << 22;  // the longest demo

// False both for a file that does not open and for one over the limit; a caller that must tell
// these apart looks for the file itself.
bool ReadWhole(const std::string& path, std::string& text, size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return text.size() <= limit;
}

// Every folder of the path, made for the player alone where it is new.
void MakeFolders(const std::string& path)
{
    // Works from the outermost folder in: "a/b" makes "a", then "a/b". The results are ignored
    // because mkdir also fails on a folder that exists.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/')
            mkdir(path.substr(0, at).c_str(), 0700);
    }
}

std::string Base(const std::string& map)
{
    size_t slash = map.rfind('/');
    std::string name = slash == std::string::npos ? map : map.substr(slash + 1);
    // Drops the last extension, so "data/map03.bmp" gives "map03". A dot in first place is kept,
    // or ".bmp" would leave an empty name.
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

// A demo's name read from a record becomes part of a path that is opened or unlinked, so it must
// not lead out of the folder. A newline in it would also split the record's line.
bool SafeFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
        return false;
    for (char c : name) {
        if (c == '/' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

}  // namespace

std::string MapContentsDigest(const std::string& path)
{
    std::string bytes;
    if (!ReadWhole(path, bytes, 64u << 20))
        return "";
    // FNV-1a, 64 bits: enough to tell an edited map from the one a record
    // was set on.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string RecordFolder(const std::string& records, const std::string& collection)
{
    return records + "/" + collection;
}

std::string RecordFileName(const std::string& map)
{
    return Base(map) + ".rec";
}

std::string RecordText(const MapRecord& r)
{
    return "map " + r.map + "\ncontents " + r.contents + "\nticks " + std::to_string(r.ticks) + "\ndate " + r.date +
           "\ndemo " + r.demo + "\n";
}

// Takes the five lines in any order, each exactly once and with a value. `r` is filled along the
// way, so after false it may be half set.
bool ParseRecord(const std::string& text, MapRecord& r, std::string& why)
{
    std::istringstream lines(text);
    std::string line;
    bool seen[5] = {};
    const char* const keys[5] = {"map", "contents", "ticks", "date", "demo"};
    while (std::getline(lines, line)) {
        // Splits at the first space, so a value may hold spaces itself. A line without one gets an
        // empty value and is refused, blank lines included.
        size_t space = line.find(' ');
        std::string key = line.substr(0, space);
        std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        int k = 0;
        while (k < 5 && key != keys[k])
            ++k;
        if (k == 5 || seen[k] || value.empty()) {
            why = "a line that is no record's: \"" + line + "\"";
            return false;
        }
        seen[k] = true;
        if (k == 0)
            r.map = value;
        else if (k == 1)
            r.contents = value;
        else if (k == 2) {
            char* end = nullptr;
            errno = 0;
            long ticks = std::strtol(value.c_str(), &end, 10);
            // errno catches a number too big for long, and *end catches trailing text: "12x" stops
            // at the x.
            if (errno || *end || ticks <= 0 || ticks > kMaxTicks) {
                why = "the ticks \"" + value + "\" are no time";
                return false;
            }
            r.ticks = ticks;
        } else if (k == 3)
            r.date = value;
        else
            r.demo = value;
    }
    for (int k = 0; k < 5; ++k) {
        if (!seen[k]) {
            why = std::string("no ") + keys[k] + " line";
            return false;
        }
    }
    if (!SafeFileName(r.demo)) {
        why = "the demo's name \"" + r.demo + "\" is no file in the folder";
        return false;
    }
    return true;
}

bool ReadRecord(const std::string& folder, const std::string& map, const std::string& contents, MapRecord& record,
                std::string& why)
{
    why.clear();
    const std::string path = folder + "/" + RecordFileName(map);
    std::string text;
    if (!ReadWhole(path, text, kMaxRecordBytes)) {
        // A map without a record is no problem to report, so `why` stays empty unless the file
        // exists.
        if (access(path.c_str(), F_OK) == 0)
            why = path + ": unreadable or too large";
        return false;
    }
    MapRecord r;
    if (!ParseRecord(text, r, why)) {
        why = path + ": " + why;
        return false;
    }
    if (r.map != map) {
        why = path + ": set on " + r.map + ", not " + map;
        return false;
    }
    // Empty `contents`, as MapContentsDigest gives for an unreadable map, match no record, since
    // ParseRecord refuses empty values.
    if (r.contents != contents) {
        why = path + ": set on other contents of " + map + " (the map has changed since)";
        return false;
    }
    if (access((folder + "/" + r.demo).c_str(), R_OK) != 0) {
        why = path + ": its demo " + r.demo + " is missing";
        return false;
    }
    record = r;
    return true;
}

std::string SaveRecord(const std::string& folder, const MapRecord& record, const std::string& demoBytes,
                       const SaveStepHook& hook)
{
    auto step = [&](int n) {
        if (hook)
            hook(n);
    };
    if (!SafeFileName(record.demo))
        return "the demo's name \"" + record.demo + "\" is no file name";
    step(0);
    MakeFolders(folder);
    const std::string recordPath = folder + "/" + RecordFileName(record.map);
    // The record it replaces, whose demo goes once the new record stands.
    MapRecord old;
    std::string oldText, why;
    bool hadOld = ReadWhole(recordPath, oldText, kMaxRecordBytes) && ParseRecord(oldText, old, why);
    step(1);
    // A failure here returns before the record file is touched.
    if (int error = ReplaceFile(folder + "/" + record.demo, demoBytes))
        return folder + "/" + record.demo + ": " + std::strerror(error);
    step(2);
    if (int error = ReplaceFile(recordPath, RecordText(record)))
        return recordPath + ": " + std::strerror(error);
    step(3);
    // Waits until the new record is in place, since the old one needs its demo until then. With
    // equal names the file is already the new demo and must stay.
    if (hadOld && old.demo != record.demo)
        unlink((folder + "/" + old.demo).c_str());
    // Demos a cut save left behind, named by no record: only this map's.
    const std::string prefix = Base(record.map) + "-";
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            // The name must be the map's base name, a dash, at least one digit and ".demo". For
            // "map03-12.demo" the prefix is 6 long and the first non-digit is at 8, which is 13 -
            // 5, so it matches. "map03-b-1.demo" has its first non-digit at 6, not 9, and is left
            // for the map it belongs to.
            bool ours = name.compare(0, prefix.size(), prefix) == 0 && name.size() > prefix.size() + 5 &&
                        name.compare(name.size() - 5, 5, ".demo") == 0;
            bool numbered = ours && name.find_first_not_of("0123456789", prefix.size()) == name.size() - 5;
            if (numbered && name != record.demo)
                unlink((folder + "/" + name).c_str());
        }
        closedir(dir);
    }
    return "";
}

std::string TodayText()
{
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::map<std::string, long> ReadParTimes(const std::string& path, std::vector<std::string>& problems)
{
    std::map<std::string, long> pars;
    std::ifstream in(path);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string map, seconds, extra;
        if (!(words >> map))
            continue;
        char* end = nullptr;
        long value = 0;
        if (words >> seconds)
            value = std::strtol(seconds.c_str(), &end, 10);
        // The order matters: with no second word `end` is still null, and seconds.empty() stops
        // the test before *end is read. Values from 1 to 86400 pass, and a third word spoils the
        // line.
        if (seconds.empty() || *end || value <= 0 || value > 24L * 3600 || (words >> extra)) {
            problems.push_back(path + ":" + std::to_string(number) + ": not \"MAP SECONDS\"");
            continue;
        }
        // A map listed twice keeps its last par time.
        pars[map] = value;
    }
    return pars;
}

std::string ParFileOf(const std::string& manifest)
{
    return FolderOf(manifest) + "/par.txt";
}
