// Every attempt at a map is recorded in memory as it is played (a demo of
// one attempt is small), timed in ticks of play (sim/attempttime.h), and
// judged when it finishes: a finished attempt faster than the map's best
// is kept as the new best with its demo, once the demo has been replayed
// and found to end as the attempt did. What the player sees of it is the
// tally drawn over the next map's first seconds.
//
// Which runs count: only attempts played in the game's own loop (never a
// demo playing back, --playdemo or --timedemo), on the collection's maps
// (not a map played alone with --map, nor a pack being made and tried
// with --levels), at the speed of play: the ticks of
// the attempt, pauses left out, took their 16 ms each of wall time within
// a quarter either way (a machine too slow to keep up slows the game down,
// which would make a run easier; --no-pacing only changes how frames are
// drawn and counts when the speed stays usual).
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/records.h"
#include "demo/demo.h"
#include "sim/headless.h"
#include "sim/level.h"

struct TickInput;

// A collection's maps as play finds them: the campaign's names are their
// own files; a level pack's are found through the pack (packplay.h), and
// its best runs name the pack's data so that they verify on it.
struct MapSource {
    std::string manifest;
    std::shared_ptr<const MapReader> reader;  // the shared map files when none
    NameResolver resolve;                     // none for the campaign
    DemoData data;                            // what a best run's demo names

    // The file a map of the list is read from; throws as the resolver does.
    std::string FileOf(const std::string& map) const { return resolve ? resolve(map) : map; }
    const MapReader& Reader() const;
};

// What the tally tells of a finished attempt.
struct AttemptTally {
    int mapNumber = 0;      // place in the list, from 1
    std::string map;        // as the manifest names it
    long ticks = 0;         // the attempt's time
    long par = 0;           // seconds; 0 when the map has none
    long bestBefore = 0;    // ticks; 0 when there was no best
    bool counted = false;   // the run could set a record
    bool beaten = false;    // it did: a new best, kept with its demo
    std::string whyNot;     // when not counted or not kept, in a few words
    int calmed = 0;         // souls calmed in the attempt
    int souls = 0;          // souls the attempt began with
    int retries = 0;        // breakdowns on this map before it was finished
};

// The tally's lines, in English (the picture translates them).
std::vector<std::string> TallyLines(const AttemptTally& tally);
// One --levelstat line: "map data/map01.bmp ticks 512 time 0:08.19
// retries 1 souls 3/4".
std::string LevelStatLine(const AttemptTally& tally);

// The log of attempts, as the game's tick loop drives it. It is also the
// loop's progression: it sees where each attempt ends before the map
// changes.
class AttemptLog : public Progression {
public:
    struct Setup {
        bool keepRecords = false;       // a run in the game's loop on a collection
        MapSource source;               // to bind records to and replay a best run with
        std::string folder;             // RecordFolder of the collection
        std::map<std::string, long> par;  // seconds per map
        FILE* levelStat = nullptr;      // --levelstat, when given
        // The wall clock the speed of play is measured with.
        std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    };
    explicit AttemptLog(Setup setup) : setup_(std::move(setup)) {}

    // Around each tick the loop runs.
    void BeforeTick(const Level& level);
    // Returns the tally when the tick finished a map.
    bool AfterTick(const TickInput& input, const Level& level, TickResult result, AttemptTally& tally);
    // The pause menu: its time is no play; on leaving it the world may have
    // a fresh seed (when a demo is being recorded with
    // --record, which reseeds), or the first map again (Restart).
    void PauseStarted();
    void PauseEnded(int choice, bool reseeded, uint32_t seed);

    bool MapFinished(Level& level) override;
    void BreakdownOver(Level& level) override;

    // Ticks of the attempt being played that count in its time.
    long TimeTicks() const { return timeTicks_; }

private:
    void Begin(const Level& level);
    void Judge(AttemptTally& tally);

    Setup setup_;
    bool begun_ = false;
    Demo demo_;
    long timeTicks_ = 0;
    int souls_ = 0;
    int retries_ = 0;
    int mapNumber_ = 0;
    std::string map_;
    bool ended_ = false;
    WorldPrint end_;
    int calmedAtEnd_ = 0;
    // Wall time of play: the pause menus left out.
    std::chrono::steady_clock::duration played_{};
    std::chrono::steady_clock::time_point since_;
    bool paused_ = false;
};

struct Places;
// The log's setup for play from `source`: records kept in the folder of
// `collection` when `keepRecords`, the par times beside the manifest (a
// line each in the log for a bad one), --levelstat's file.
AttemptLog::Setup RecordsSetup(const Places& places, const MapSource& source, const std::string& collection,
                               bool keepRecords, FILE* levelStat);
// Opens --levelstat's FILE for writing (nullptr for ""); says on standard
// error why it cannot.
FILE* OpenLevelStat(const std::string& path);

// Replays a best run's demo headless against the source's maps: "" when it
// ends as recorded with `timeTicks` ticks of play, else why not.
std::string CheckBestRun(const Demo& demo, const MapSource& source, long timeTicks);
