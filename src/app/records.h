// Best times, each kept with the demo of the run that set it, a folder per
// collection of maps ("campaign" for the shipped maps, a pack's folder
// name for a pack) and a file per map; and the par times that come with
// the maps.
//
// A record is bound to its map file's contents: a map changed since is a
// new map, which the old record does not count for. A record is saved
// demo first, record second, each written whole through a new file
// renamed over the old, so that a cut at any moment leaves the record
// that was (with its demo) or the new one (with its demo).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

struct MapRecord {
    std::string map;       // the map as the manifest names it
    std::string contents;  // MapContentsDigest of its file when the record was set
    long ticks = 0;        // the attempt's time (attempttime.h)
    std::string date;      // YYYY-MM-DD, local time, when it was set
    std::string demo;      // the demo's file name, in the record's folder
};

// The collection of the shipped maps.
extern const char* const kCampaignCollection;

// A digest of the file's bytes, as 16 hexadecimal digits; "" when the file
// cannot be read.
std::string MapContentsDigest(const std::string& path);

// <records>/<collection>
std::string RecordFolder(const std::string& records, const std::string& collection);
// "map03.rec" for "data/map03.bmp": the map's file name with its
// extension replaced.
std::string RecordFileName(const std::string& map);

// The record of `map` in `folder` set on these contents, when there is
// one whose demo is there too. False otherwise; `why` then says why a file
// that was there does not count ("" when there was none).
bool ReadRecord(const std::string& folder, const std::string& map, const std::string& contents, MapRecord& record,
                std::string& why);

// The record's file as it is written.
std::string RecordText(const MapRecord& record);
bool ParseRecord(const std::string& text, MapRecord& record, std::string& why);

// Where a save may be cut, for the tool that cuts it there. Called with a
// step number before each step; the steps are numbered from 0 in order.
using SaveStepHook = std::function<void(int step)>;
// Saves the record and its demo (record.demo names the file): the demo,
// then the record, then the demo it replaces is removed. "" when saved,
// otherwise the reason (nothing that was there is damaged).
std::string SaveRecord(const std::string& folder, const MapRecord& record, const std::string& demoBytes,
                       const SaveStepHook& hook = nullptr);
constexpr int kSaveSteps = 4;

// Today's date as a record keeps it.
std::string TodayText();

// Par times in seconds per map, from a par file: one "MAP SECONDS" line per
// map, '#' starts a comment. A line that is not so is skipped and named in
// `problems`. A missing file gives no par times.
std::map<std::string, long> ReadParTimes(const std::string& path, std::vector<std::string>& problems);
// The par file that goes with a level list: par.txt beside it.
std::string ParFileOf(const std::string& manifest);
