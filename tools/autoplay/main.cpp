// autoplay: plays a manifest's maps headless with the automatic player,
// for each map and seed, and prints Markdown tables of the results. Run it
// where the game runs (the manifest's file names are relative to it).
//
//   autoplay [options] [MANIFEST]        (default data/level.txt)
//
//   --maps LIST        maps to play by place in the manifest, e.g. 1,4,9-12
//                      (default: all)
//   --seeds N          seeds per map (default 20)
//   --first-seed S     first seed (default 1)
//   --max-ticks T      ticks of play before a run gives up (default 3750, 60 s)
//   --no-slack         only the runs without waiting
//   --slack-step T     grid of waits in ticks (default 25, 0.4 s)
//   --slack-limit T    longest wait tried, in ticks (default 2500, 40 s)
//   --min-finished P   exit with 1 when a map is finished on fewer than P %
//                      of its seeds
//   --trace MAP:SEED[:WAIT]
//                      play one run and print every tick: number, keys held,
//                      what the player was doing, position, heading, calmness
//   --record MAP:SEED FILE
//                      play one run and write it as a demo that finishes the
//                      map (starting there, as a saved game would)
//   --newcomer         play as someone who does not know the maps
//                      (newcomer.h): up to --attempts attempts a map, each up
//                      to --max-ticks (default 7500, 2 min); --trace traces
//                      it, --min-finished counts the seeds finished within
//                      the attempts
//   --attempts N       the newcomer's attempts at a map (default 3)
//   --jobs N           newcomer runs side by side in N processes (default 1)
//   --par              print the maps' par file instead of the tables: per
//                      map the median of the expert's ticks without waiting,
//                      in seconds, rounded up to the next 5 s (ParSeconds);
//                      none for a map finished on fewer than half the seeds
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "demo/demorun.h"
#include "run.h"
#include "sim/level.h"

namespace {

void Usage(FILE* out = stderr)
{
    std::fprintf(out,
                 "usage: autoplay [--maps LIST] [--seeds N] [--first-seed S] [--max-ticks T]\n"
                 "                [--no-slack] [--slack-step T] [--slack-limit T] [--min-finished P]\n"
                 "                [--trace MAP:SEED[:WAIT]] [--record MAP:SEED FILE]\n"
                 "                [--newcomer] [--attempts N] [--jobs N] [--par] [MANIFEST]\n"
                 "       autoplay --help\n");
}

bool ParseInt(const char* text, int& out)
{
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 1000000000)
        return false;
    out = static_cast<int>(value);
    return true;
}

// "1,4,9-12" -> {1, 4, 9, 10, 11, 12}
bool ParseMaps(const std::string& text, std::vector<int>& maps)
{
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        size_t dash = item.find('-');
        int first = 0, last = 0;
        if (dash == std::string::npos) {
            if (!ParseInt(item.c_str(), first))
                return false;
            last = first;
        } else if (!ParseInt(item.substr(0, dash).c_str(), first) ||
                   !ParseInt(item.substr(dash + 1).c_str(), last) || last < first) {
            return false;
        }
        for (int m = first; m <= last; ++m)
            maps.push_back(m);
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return !maps.empty();
}

std::string Keys(const TickInput& input)
{
    static const struct {
        uint16_t bit;
        const char* name;
    } names[] = {{ACTION_FORWARD, "W"},     {ACTION_BACK, "S"},      {ACTION_STEP_LEFT, "A"},
                 {ACTION_STEP_RIGHT, "D"},     {ACTION_TURN_LEFT, "Left"}, {ACTION_TURN_RIGHT, "Right"},
                 {ACTION_FIRE, "Space"}};
    std::string text;
    for (const auto& n : names) {
        if (!input.Held(n.bit))
            continue;
        if (!text.empty())
            text += "+";
        text += n.name;
    }
    return text.empty() ? "-" : text;
}

int Trace(const RunSetup& setup)
{
    std::printf("tick keys activity x y heading calmness\n");
    RunResult result = PlayMap(setup, [](int tick, const TickInput& input, const char* activity, const Level& level) {
        std::printf("%d %s %s %.2f %.2f %.1f %.3f\n", tick, Keys(input).c_str(), activity, level.playerX,
                    level.playerY, level.playerAngle, level.calmness);
    });
    std::printf("finished %s, %d ticks (%.1f s), calmness %.2f\n", result.finished ? "yes" : "no", result.ticks,
                result.ticks / kTicksPerSecond, result.calmness);
    return 0;
}

int TraceNewcomer(const RunSetup& setup, int attempts)
{
    std::printf("tick attempt keys activity x y heading calmness\n");
    NewcomerResult result = PlayNewcomer(
        setup, attempts, [](int tick, int attempt, const TickInput& input, const char* activity, const Level& level) {
            std::printf("%d %d %s %s %.2f %.2f %.1f %.3f\n", tick, attempt, Keys(input).c_str(), activity,
                        level.playerX, level.playerY, level.playerAngle, level.calmness);
        });
    if (result.finishedOn > 0)
        std::printf("finished on attempt %d, %d ticks in all (%.1f s), calmness %.2f\n", result.finishedOn,
                    result.ticks, result.ticks / kTicksPerSecond, result.calmness);
    else
        std::printf("not finished in %d attempts (%s), %d ticks in all (%.1f s)\n", result.attempts,
                    result.timedOut ? "time out" : "broke down", result.ticks, result.ticks / kTicksPerSecond);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string manifest = "data/level.txt";
    std::vector<int> maps;
    int seeds = 20, firstSeed = 1, maxTicks = -1, minFinished = 0;
    int attempts = kNewcomerAttempts, jobs = 1;
    bool slack = true, newcomer = false, par = false;
    SlackGrid grid;
    std::string trace, record, recordFile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](int& out) {
            if (i + 1 >= argc || !ParseInt(argv[i + 1], out))
                return false;
            ++i;
            return true;
        };
        bool ok = true;
        if (arg == "--help") {
            Usage(stdout);
            return 0;
        }
        if (arg == "--maps")
            ok = i + 1 < argc && ParseMaps(argv[++i], maps);
        else if (arg == "--seeds")
            ok = value(seeds) && seeds > 0;
        else if (arg == "--first-seed")
            ok = value(firstSeed);
        else if (arg == "--max-ticks")
            ok = value(maxTicks) && maxTicks > 0;
        else if (arg == "--no-slack")
            slack = false;
        else if (arg == "--slack-step")
            ok = value(grid.step) && grid.step > 0;
        else if (arg == "--slack-limit")
            ok = value(grid.limit);
        else if (arg == "--min-finished")
            ok = value(minFinished) && minFinished <= 100;
        else if (arg == "--newcomer")
            newcomer = true;
        else if (arg == "--par")
            par = true;
        else if (arg == "--attempts")
            ok = value(attempts) && attempts > 0;
        else if (arg == "--jobs")
            ok = value(jobs) && jobs > 0 && jobs <= 64;
        else if (arg == "--trace")
            ok = i + 1 < argc && !(trace = argv[++i]).empty();
        else if (arg == "--record")
            ok = i + 2 < argc && !(record = argv[++i]).empty() && !(recordFile = argv[++i]).empty();
        else if (!arg.empty() && arg[0] != '-')
            manifest = arg;
        else
            ok = false;
        if (!ok) {
            Usage();
            return 2;
        }
    }

    if (maxTicks < 0)
        maxTicks = newcomer ? kNewcomerMaxTicks : 3750;
    if (newcomer && !record.empty()) {
        Usage();
        return 2;
    }

    try {
        if (!record.empty()) {
            RunSetup setup;
            setup.manifest = manifest;
            setup.maxTicks = maxTicks;
            int map = 0, seed = -1;
            if (std::sscanf(record.c_str(), "%d:%d", &map, &seed) != 2 || map < 1 || seed < 0) {
                Usage();
                return 2;
            }
            setup.map = map;
            setup.seed = static_cast<unsigned>(seed);
            std::string error;
            if (!RecordDemo(setup, recordFile, error)) {
                std::fprintf(stderr, "autoplay: map %d, seed %d: %s\n", map, seed, error.c_str());
                return 1;
            }
            std::printf("%s: map %d finished, seed %d\n", recordFile.c_str(), map, seed);
            return 0;
        }
        if (!trace.empty()) {
            RunSetup setup;
            setup.manifest = manifest;
            setup.maxTicks = maxTicks;
            int map = 0, seed = 0, wait = 0;
            if (std::sscanf(trace.c_str(), "%d:%d:%d", &map, &seed, &wait) < 2 || map < 1 || seed < 0 || wait < 0) {
                Usage();
                return 2;
            }
            setup.map = map;
            setup.seed = static_cast<unsigned>(seed);
            setup.waitTicks = wait;
            if (newcomer) {
                if (wait != 0) {
                    Usage();
                    return 2;
                }
                return TraceNewcomer(setup, attempts);
            }
            return Trace(setup);
        }
        int count = CountMaps(manifest);
        if (maps.empty()) {
            for (int m = 1; m <= count; ++m)
                maps.push_back(m);
        }
        for (int map : maps) {
            if (map < 1 || map > count) {
                std::fprintf(stderr, "autoplay: %s lists %d maps; there is no map %d\n", manifest.c_str(), count, map);
                return 2;
            }
        }
        if (newcomer) {
            std::vector<NewcomerReport> reports;
            for (int map : maps) {
                reports.push_back(
                    SweepNewcomer(manifest, map, static_cast<unsigned>(firstSeed), seeds, maxTicks, attempts, jobs));
                std::fprintf(stderr, "map %d done\n", map);
            }
            std::printf("%s", FormatNewcomerReport(reports, attempts).c_str());
            int status = 0;
            for (const NewcomerReport& report : reports) {
                NewcomerSummary s = SummariseNewcomer(report, attempts);
                if (s.finished * 100 < minFinished * s.seeds) {
                    std::fprintf(stderr, "autoplay: map %d (%s) was finished within %d attempts on %d of %d seeds\n",
                                 report.map, report.file.c_str(), attempts, s.finished, s.seeds);
                    status = 1;
                }
            }
            return status;
        }
        if (par) {
            std::printf("# Par times: the expert's median time without waiting (autoplay --par,\n"
                        "# %d seeds), rounded up to the next %d s. Made with the data; do not edit.\n",
                        seeds, kParStepSeconds);
            for (int map : maps) {
                MapReport report = SweepMap(manifest, map, static_cast<unsigned>(firstSeed), seeds, maxTicks, false, grid);
                int seconds = ParSeconds(Summarise(report));
                if (seconds > 0)
                    std::printf("%s %d\n", report.file.c_str(), seconds);
            }
            return 0;
        }
        std::vector<MapReport> reports;
        for (int map : maps) {
            reports.push_back(SweepMap(manifest, map, static_cast<unsigned>(firstSeed), seeds, maxTicks, slack, grid));
            std::fprintf(stderr, "map %d done\n", map);
        }
        std::printf("%s", FormatReport(reports, grid, slack).c_str());
        int status = 0;
        for (const MapReport& report : reports) {
            MapSummary s = Summarise(report);
            if (s.finished * 100 < minFinished * s.seeds) {
                std::fprintf(stderr, "autoplay: map %d (%s) was finished on %d of %d seeds\n", report.map,
                             report.file.c_str(), s.finished, s.seeds);
                status = 1;
            }
        }
        return status;
    } catch (const GameError& error) {
        std::fprintf(stderr, "autoplay: %s\n", error.text.c_str());
        return 1;
    }
    return 0;
}
