// Runs of the automatic player on a manifest's maps, headless: one run
// (map, seed, wait), the slack of a seed, and a sweep over many seeds; and
// the newcomer's attempts at a map (newcomer.h).
// The level is the game's own, ticked in the game's order (the virus, the
// objects, the player) with one frame's world changes after every tick, as
// the game draws about one frame per tick.
//
// The caller sets Allegro up (install_allegro with SYSTEM_NONE, 32-bit
// colour) and points the settings at something harmless: reaching a portal
// writes the setting "Level".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sim/input.h"
#include "sim/rules.h"

class Level;

// Ticks of the game per second.
constexpr double kTicksPerSecond = 1000.0 / rules::kTickMs;

struct RunSetup {
    std::string manifest = "data/level.txt";
    int map = 1;            // place in the manifest's list of maps, from 1
    unsigned seed = 1;      // srand() right before the map's first tick
    int waitTicks = 0;      // ticks of standing still, holding nothing, first
    int maxTicks = 3750;    // ticks of play after the wait before giving up (60 s)
    // A map image played alone in place of the manifest's list (map is
    // then 1), with the manifest's animations, as the game's --map plays it.
    std::string mapFile;
};

struct RunResult {
    bool finished = false;  // reached the portal
    bool brokeDown = false; // calmness ran out
    int ticks = 0;          // ticks played after the wait, up to the portal or the end
    float calmness = 0;     // calmness when the run ended (before the portal's tick)
};

// Sees every tick of a run before the game runs it: its number from 1 (the
// wait included), the input about to be handed to the game, what the bot
// was doing ("wait" during the wait) and the world as the bot saw it.
using TickHook =
    std::function<void(int tick, const TickInput& input, const char* activity, const Level& level)>;

// One run from the map's load to the portal, a breakdown or maxTicks of
// play. Throws the game's texts for a broken manifest or map.
RunResult PlayMap(const RunSetup& setup, const TickHook& hook = nullptr);

// Plays one run and, if it reaches the portal, writes it as a demo file
// that starts on the run's map (its saved "Level" is the map's place - 1),
// with the run's seed, and ends with the map finished. Returns false, with
// the reason in `error`, when the run does not finish. The settings are
// left pointing at memory.
bool RecordDemo(const RunSetup& setup, const std::string& path, std::string& error);

// Slack: the longest wait on the grid 0, step, 2 step, ... up to limit
// such that standing still that long and then playing finishes, and so do
// all the shorter waits on the grid. -1 when even the run without waiting
// fails. `first` gets the run without waiting.
struct SlackGrid {
    int step = 25;     // 0.4 s
    int limit = 2500;  // 40 s
};
int MeasureSlack(const RunSetup& setup, const SlackGrid& grid, RunResult* first);

struct SeedResult {
    unsigned seed = 0;
    RunResult run;  // without waiting
    int slack = -1; // ticks, see MeasureSlack; -1 also when not measured
};

struct MapReport {
    int map = 0;
    std::string file;
    std::vector<SeedResult> seeds;
};

// Number of maps the manifest lists.
int CountMaps(const std::string& manifest);
// The map file at place `map` (from 1).
std::string MapFile(const std::string& manifest, int map);

// Runs every seed in [firstSeed, firstSeed + seeds) on the map; with
// measureSlack false only the runs without waiting.
MapReport SweepMap(const std::string& manifest, int map, unsigned firstSeed, int seeds, int maxTicks,
                   bool measureSlack, const SlackGrid& grid);

// Statistics over a map's seeds, for the tables.
struct MapSummary {
    int seeds = 0;
    int finished = 0;
    int medianTicks = 0, minTicks = 0, maxTicks = 0;  // finished runs
    float medianCalmness = 0, minCalmness = 0;        // finished runs
    int medianSlack = -1, minSlack = -1;              // over every seed; -1 counts as none
    int slack90 = -1;  // the slack at least 90 % of seeds reach
};
MapSummary Summarise(const MapReport& report);

// Markdown: a summary table of the maps, then a table per map with a row
// per seed.
std::string FormatReport(const std::vector<MapReport>& reports, const SlackGrid& grid, bool slackMeasured);

// The newcomer at one map: from the map's load it plays attempt after
// attempt, each breakdown's fade included, until it reaches the portal,
// breaks down on its last attempt or spends setup.maxTicks on one attempt.
// The game itself starts each retry (the same world, its generator running
// on), as it does for a player.
constexpr int kNewcomerAttempts = 3;
constexpr int kNewcomerMaxTicks = 7500;  // two minutes an attempt

struct NewcomerResult {
    int finishedOn = 0;     // the attempt that reached the portal, from 1; 0 when none did
    int attempts = 0;       // attempts played
    int ticks = 0;          // ticks played in all, breakdowns and their fades included
    float calmness = 0;     // calmness when the portal was reached
    bool timedOut = false;  // the last attempt ran out of time
    // Breakdowns by what took the most calmness in their attempt: the
    // green floor, the souls (their touch and their shots), or anything
    // else (panic pills).
    int virusBreakdowns = 0, soulBreakdowns = 0, otherBreakdowns = 0;
};

// Sees every tick before the game runs it: its number from 1, the attempt,
// the input about to be handed to the game, what the newcomer was doing and
// the world.
using NewcomerHook = std::function<void(int tick, int attempt, const TickInput& input, const char* activity,
                                        const Level& level)>;

NewcomerResult PlayNewcomer(const RunSetup& setup, int attempts, const NewcomerHook& hook = nullptr);

struct NewcomerReport {
    int map = 0;
    std::string file;
    std::vector<unsigned> seeds;
    std::vector<NewcomerResult> results;  // one per seed
};

// Every seed in [firstSeed, firstSeed + seeds) on the map. With jobs above
// 1 the seeds are shared out among that many child processes.
NewcomerReport SweepNewcomer(const std::string& manifest, int map, unsigned firstSeed, int seeds, int maxTicks,
                             int attempts, int jobs);

// Statistics over a map's seeds, for the tables.
struct NewcomerSummary {
    int seeds = 0;
    std::vector<int> finishedOn;  // per attempt (index 0 is attempt 1): seeds finished on it
    int finished = 0;             // within the attempts
    float meanAttempts = 0;       // attempts played, over every seed
    int meanTicks = 0, maxTicks = 0;          // played in all, over every seed
    float medianCalmness = 0, minCalmness = 0;  // finished seeds
    int virusBreakdowns = 0, soulBreakdowns = 0, otherBreakdowns = 0;  // over every seed
};
NewcomerSummary SummariseNewcomer(const NewcomerReport& report, int attempts);

// Markdown: a summary table of the maps, then a table per map with a row
// per seed.
std::string FormatNewcomerReport(const std::vector<NewcomerReport>& reports, int attempts);
