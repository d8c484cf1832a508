/*
 * Plays maps without a screen, once per seed, and turns the outcomes into Markdown tables. Each
 * run builds its own Level, loads it, seeds it, and then repeats one cycle: choose the keys, call
 * the hook, run the tick, settle the world. PlayMap does this for the expert and stops at the
 * first breakdown; RecordDemo, MeasureSlack and SweepMap are built on it. PlayNewcomer keeps one
 * world and one player through several attempts, and SweepNewcomer can spread such runs over
 * forked processes. The sweeps gather results per seed, and the two format functions summarise
 * them before printing.
 */
#include "run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "base/error.h"
#include "bot.h"
#include "demo/demorun.h"
#include "newcomer.h"
#include "platform/mapfiles.h"
#include "sim/headless.h"
#include "sim/level.h"
#include "sim/rules.h"

namespace {

const char* const kWaitActivity = "wait";

// Telling what took calmness: the green floor's bite per tick, and how
// near a soul or a shot is when the tick begins for its bite to be taken
// as theirs (a soul touches within 0.5, a shot moves 0.1 a tick).
using rules::kVirusBite;
const float kSoulReach = 0.6f;
const float kShotReach = 0.7f;

// The map at place `map` is being played, entered as the game resumes.
void LoadMap(Level& level, int map)
{
    // Places count from 1: in a manifest of five maps, 1 to 5 pass, while 0 and 6 throw before the
    // level is asked to enter anything.
    if (map < 1 || map > static_cast<int>(level.maps.size()))
        throw FatalError("There is no map at that place in the manifest");
    level.EnterMap(map);
}

// The run's world, at the start of its map.
void LoadRun(Level& level, const RunSetup& setup)
{
    // This has to come first, since it fills the level's list of maps, which is then either
    // replaced or indexed.
    LoadHeadless(level, setup.manifest.c_str(), SharedMapFiles());
    if (!setup.mapFile.empty()) {
        // A map file of its own takes the place of the whole list, so it is always at place 1 and
        // setup.map is ignored.
        level.maps.assign(1, setup.mapFile);
        LoadMap(level, 1);
    } else {
        LoadMap(level, setup.map);
    }
}

// A run plays one map and ends at its portal: the map after it is never
// loaded, so a run does not depend on it.
class OneMap : public Progression {
public:
    bool MapFinished(Level&) override { return true; }
};

// kTicksPerSecond has to be a floating-point value, as %.1f cannot print an integer quotient.
std::string Seconds(int ticks)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ticks / kTicksPerSecond);
    return text;
}

// A negative count is MeasureSlack's sign that the map was not finished even without waiting. A
// count at the grid's limit is only a lower bound, because no longer wait was tried, and so it
// gets the ">=" mark.
std::string Slack(int ticks, const SlackGrid& grid)
{
    if (ticks < 0)
        return "none";
    std::string text = Seconds(ticks) + " s";
    if (ticks >= grid.limit)
        text = ">= " + text;
    return text;
}

std::string Calm(float calmness)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", calmness);
    return text;
}

// Takes its values by copy, so sorting leaves the caller's order alone. For an even count it picks
// the lower of the two middle values: of four, index (4 - 1) / 2 = 1. The list must not be empty,
// or size() - 1 wraps round and the index falls far outside; callers check first.
template <typename T>
T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) / 2];
}

}  // namespace

RunResult PlayMap(const RunSetup& setup, const TickHook& hook)
{
    Level level;
    LoadRun(level, setup);
    // Seeded after loading, so that the run's chances start from this seed whatever the loading
    // did with the generator.
    level.random.Seed(setup.seed);

    Bot bot;
    OneMap progression;
    RunResult result;
    int tick = 0;
    int playTicks = 0;
    // Only ticks in which the bot decides count against the limit. With waitTicks 100 and maxTicks
    // 1000 the world may run for 1100 ticks, so a longer wait does not shorten the time left for
    // playing.
    while (playTicks < setup.maxTicks) {
        ++tick;
        TickInput input;
        const char* activity = kWaitActivity;
        bool waiting = tick <= setup.waitTicks;
        if (!waiting) {
            input = bot.Decide(level);
            activity = bot.Activity();
            ++playTicks;
        }
        // The hook gets the world as it is before the tick, together with the keys about to be
        // applied. It is called for waiting ticks too, with an untouched TickInput.
        if (hook)
            hook(tick, input, activity, level);
        // Kept from before the tick, because a run that finishes reports this value and not what
        // RunTick leaves in the level.
        float calmness = level.calmness;
        TickResult tickResult = level.RunTick(input, progression);
        if (tickResult == TickResult::MapFinished || tickResult == TickResult::GameWon) {
            result.finished = true;
            result.calmness = calmness;
            break;
        }
        // The bot decides from the world as the next tick finds it.
        level.Settle();
        // Tested after the portal, so a tick that reports the map finished counts as finished
        // whatever calmness it leaves. Leaving the loop here also means that no retry is played.
        if (level.calmness <= 0) {
            result.brokeDown = true;
            break;
        }
    }
    result.ticks = playTicks;
    if (!result.finished)
        result.calmness = level.calmness;
    return result;
}

// Works in two passes: PlayMap finds a run that reaches the portal, and only then are its keys
// played again through the recorder. On failure it returns false with the reason in error; a
// failed first pass returns before path is used.
bool RecordDemo(const RunSetup& setup, const std::string& path, std::string& error)
{
    std::vector<TickInput> inputs;
    // The hook stores one input per tick, waiting ticks included, so inputs[i] belongs to tick i +
    // 1 and the second pass keeps the same timing.
    RunResult result = PlayMap(setup, [&inputs](int, const TickInput& input, const char*, const Level&) {
        inputs.push_back(input);
    });
    if (!result.finished) {
        error = "the automatic player did not finish this map with this seed";
        return false;
    }

    // The same inputs again, now through the recorder, from the state the
    // game resumes a saved game in. The bot decided from the world alone,
    // so the second run goes where the first went.
    Level level;
    LoadRun(level, setup);
    DemoRecorder recorder;
    Progression progression;
    // The seed is handed to the recorder here instead of being set on the level as PlayMap does.
    // It must be the seed of the first pass, or the stored keys would meet a different world.
    recorder.Start(path, level, setup.seed);
    // The recorder may become inactive before the keys run out; the rest are then not played.
    for (size_t i = 0; i < inputs.size() && recorder.Active(); ++i)
        recorder.RunTick(level, inputs[i], progression);
    recorder.Flush();
    // Two things are needed for success: the recorder has ended by itself, and it ended at the
    // portal. One still active after the last key means the second run went elsewhere.
    if (recorder.Active() || (recorder.Outcome() != DEMO_MAP_FINISHED && recorder.Outcome() != DEMO_GAME_WON)) {
        error = "the recorded run did not end at the portal";
        return false;
    }
    return true;
}

// Tries longer and longer waits before the first move and returns the longest that still led to
// the portal, stopping at the first failure. With step 50 and limit 200, finishing after 0, 50 and
// 100 but not after 150 gives 100, and 200 is never tried. Failing at 0 gives -1. The step must be
// above zero, or the loop would repeat the same wait.
int MeasureSlack(const RunSetup& setup, const SlackGrid& grid, RunResult* first)
{
    RunSetup run = setup;
    int slack = -1;
    for (int wait = 0; wait <= grid.limit; wait += grid.step) {
        run.waitTicks = wait;
        RunResult result = PlayMap(run);
        // The run without waiting is the plain result for this seed, so handing it out saves
        // SweepMap from playing it again.
        if (wait == 0 && first)
            *first = result;
        if (!result.finished)
            break;
        slack = wait;
    }
    return slack;
}

int CountMaps(const std::string& manifest)
{
    Level level;
    LoadHeadless(level, manifest.c_str(), SharedMapFiles());
    return static_cast<int>(level.maps.size());
}

// An unknown place gives an empty name here, where LoadMap throws for the same number.
std::string MapFile(const std::string& manifest, int map)
{
    Level level;
    LoadHeadless(level, manifest.c_str(), SharedMapFiles());
    if (map < 1 || map > static_cast<int>(level.maps.size()))
        return "";
    return *std::next(level.maps.begin(), map - 1);
}

MapReport SweepMap(const std::string& manifest, int map, unsigned firstSeed, int seeds, int maxTicks,
                   bool measureSlack, const SlackGrid& grid)
{
    MapReport report;
    report.map = map;
    report.file = MapFile(manifest, map);
    for (int i = 0; i < seeds; ++i) {
        SeedResult seed;
        seed.seed = firstSeed + i;
        RunSetup setup;
        setup.manifest = manifest;
        setup.map = map;
        setup.seed = seed.seed;
        setup.maxTicks = maxTicks;
        if (measureSlack) {
            // Fills both halves of the seed's result: the slack as return value, and the run
            // without waiting through the pointer.
            seed.slack = MeasureSlack(setup, grid, &seed.run);
        } else {
            seed.run = PlayMap(setup);
        }
        report.seeds.push_back(seed);
    }
    return report;
}

// Ticks and calmness are taken from finished runs only, but slack from every seed, with -1 for
// those that never finished. Where a list stays empty, the fields drawn from it keep their initial
// values.
MapSummary Summarise(const MapReport& report)
{
    MapSummary s;
    s.seeds = static_cast<int>(report.seeds.size());
    std::vector<int> ticks, slacks;
    std::vector<float> calm;
    for (const SeedResult& seed : report.seeds) {
        slacks.push_back(seed.slack);
        if (!seed.run.finished)
            continue;
        ++s.finished;
        ticks.push_back(seed.run.ticks);
        calm.push_back(seed.run.calmness);
    }
    if (!ticks.empty()) {
        s.medianTicks = Median(ticks);
        s.minTicks = *std::min_element(ticks.begin(), ticks.end());
        s.maxTicks = *std::max_element(ticks.begin(), ticks.end());
        s.medianCalmness = Median(calm);
        s.minCalmness = *std::min_element(calm.begin(), calm.end());
    }
    if (!slacks.empty()) {
        std::sort(slacks.begin(), slacks.end());
        s.medianSlack = Median(slacks);
        s.minSlack = slacks.front();
        // The value that the best 90 % of seeds reach or pass.
        int allowed = s.seeds - static_cast<int>(std::ceil(0.9 * s.seeds));
        // The slacks are in ascending order, so the index is the number of seeds allowed to fall
        // short. Of 20 seeds 18 must reach the value, which leaves index 2; of 5 seeds ceil(4.5) =
        // 5 must, which leaves index 0, the worst one.
        s.slack90 = slacks[allowed];
    }
    return s;
}

std::string FormatReport(const std::vector<MapReport>& reports, const SlackGrid& grid, bool slackMeasured)
{
    std::ostringstream out;
    out << "| Map | File | Finished | Ticks (median, min-max) | Time | Calmness (median, min) |";
    // The slack columns hang on the same flag in the heading, the rule below it and each row;
    // changing one alone would leave the table with uneven columns.
    if (slackMeasured)
        out << " Slack (median, min) | Slack reached by 90 % |";
    out << "\n|---|---|---|---|---|---|";
    if (slackMeasured)
        out << "---|---|";
    out << "\n";
    for (const MapReport& report : reports) {
        MapSummary s = Summarise(report);
        out << "| " << report.map << " | " << report.file << " | " << s.finished << "/" << s.seeds << " | ";
        // Without a finished run the medians mean nothing, so three dashes fill the cells for
        // ticks, time and calmness.
        if (s.finished > 0) {
            out << s.medianTicks << ", " << s.minTicks << "-" << s.maxTicks << " | " << Seconds(s.medianTicks)
                << " s | " << Calm(s.medianCalmness) << ", " << Calm(s.minCalmness) << " |";
        } else {
            out << "- | - | - |";
        }
        if (slackMeasured)
            out << " " << Slack(s.medianSlack, grid) << ", " << Slack(s.minSlack, grid) << " | "
                << Slack(s.slack90, grid) << " |";
        out << "\n";
    }
    for (const MapReport& report : reports) {
        out << "\n### Map " << report.map << ": " << report.file << "\n\n";
        out << "| Seed | Finished | Ticks | Time | Calmness |";
        if (slackMeasured)
            out << " Slack |";
        out << "\n|---|---|---|---|---|";
        if (slackMeasured)
            out << "---|";
        out << "\n";
        for (const SeedResult& seed : report.seeds) {
            const RunResult& r = seed.run;
            // PlayMap ends in just three ways, so a run that neither finished nor broke down has
            // used up its ticks.
            const char* how = r.finished ? "yes" : r.brokeDown ? "no (broke down)" : "no (time out)";
            out << "| " << seed.seed << " | " << how << " | " << r.ticks << " | " << Seconds(r.ticks) << " s | "
                << Calm(r.calmness) << " |";
            if (slackMeasured)
                out << " " << Slack(seed.slack, grid) << " |";
            out << "\n";
        }
    }
    return out.str();
}

// Plays one map until the portal, the last allowed breakdown or the time limit. World and player
// both outlive a breakdown: the level restarts the map itself and reports Retried, and the player
// is told to start over but keeps its memory. Breakdown counts and ticks add up over the attempts,
// while the loss totals and the tick limit begin anew with each.
NewcomerResult PlayNewcomer(const RunSetup& setup, int attempts, const NewcomerHook& hook)
{
    Level level;
    LoadRun(level, setup);
    level.random.Seed(setup.seed);

    Newcomer newcomer(setup.seed);
    OneMap progression;
    NewcomerResult result;
    result.attempts = 1;
    int attemptTicks = 0;
    // Calmness the attempt lost to each cause.
    float toVirus = 0, toSouls = 0, toOther = 0;
    for (;;) {
        TickInput input = newcomer.Play(level);
        if (hook)
            hook(result.ticks + 1, result.attempts, input, newcomer.Activity(), level);
        float calmness = level.calmness;
        // What threatens the player is judged before the tick runs, since afterwards the
        // positions, and on a retry the whole map, may have changed.
        bool onVirus = level.OnVirus(level.playerX, level.playerY, kBodyRadius);
        bool soulsNear = false;
        for (const Object& o : level.objects) {
            // Things of other kinds get a reach of 0, and no distance is below 0, so they never
            // count as near.
            float reach = o.kind == KIND_MONSTER ? kSoulReach : o.kind == KIND_SHOT ? kShotReach : 0;
            // Near means within a square, not a circle: a soul 0.5 off along both axes counts,
            // though it is about 0.71 away.
            soulsNear |= std::fabs(o.x - level.playerX) < reach && std::fabs(o.y - level.playerY) < reach;
        }
        TickResult tickResult = level.RunTick(input, progression);
        ++result.ticks;
        ++attemptTicks;
        if (tickResult == TickResult::MapFinished || tickResult == TickResult::GameWon) {
            result.finishedOn = result.attempts;
            result.calmness = calmness;
            break;
        }
        // Handled before the loss is worked out, since the calmness of a fresh attempt has nothing
        // to do with that of the tick before.
        if (tickResult == TickResult::Retried) {
            ++result.attempts;
            attemptTicks = 0;
            toVirus = toSouls = toOther = 0;
            newcomer.StartOver();
        } else if (calmness > 0 && level.calmness < calmness) {
            // Counts only calmness that was there to lose: a drop from 0.05 to -0.10 is a loss of
            // 0.05. The test for calmness above zero keeps the ticks after a breakdown from being
            // counted as a second one.
            float lost = calmness - std::max(level.calmness, 0.0f);
            // The floor is charged first, up to one bite, and the whole remainder goes to souls if
            // one was near, otherwise to other causes. Were the bite 0.01, a loss of 0.30 on green
            // floor beside a soul would be split into 0.01 and 0.29.
            float virus = onVirus ? std::min(lost, kVirusBite) : 0;
            toVirus += virus;
            (soulsNear ? toSouls : toOther) += lost - virus;
            if (level.calmness <= 0) {
                // The breakdown is put down to what took the most over the whole attempt, not to
                // the last blow. With 0.40 lost to the floor and 0.35 to souls it counts as the
                // floor's, even if a soul ended it. Ties go to the floor first, then to souls.
                if (toVirus >= toSouls && toVirus >= toOther)
                    ++result.virusBreakdowns;
                else if (toSouls >= toOther)
                    ++result.soulBreakdowns;
                else
                    ++result.otherBreakdowns;
            }
        }
        level.Settle();
        // On the last attempt the breakdown ends the run; its retry is not played.
        if (level.calmness <= 0 && result.attempts >= attempts)
            break;
        // The limit holds for each attempt, as a retry sets attemptTicks back to zero: three
        // attempts of at most 1000 ticks may take 3000 in all. Running out of time ends the whole
        // run, even with attempts left.
        if (attemptTicks >= setup.maxTicks) {
            result.timedOut = true;
            break;
        }
    }
    return result;
}

NewcomerReport SweepNewcomer(const std::string& manifest, int map, unsigned firstSeed, int seeds, int maxTicks,
                             int attempts, int jobs)
{
    NewcomerReport report;
    report.map = map;
    report.file = MapFile(manifest, map);
    // Sized beforehand so that each result goes to the slot of its seed, whichever process played
    // it.
    report.results.resize(static_cast<size_t>(seeds));
    for (int i = 0; i < seeds; ++i)
        report.seeds.push_back(firstSeed + i);
    auto play = [&](int i) {
        RunSetup setup;
        setup.manifest = manifest;
        setup.map = map;
        setup.seed = report.seeds[i];
        setup.maxTicks = maxTicks;
        return PlayNewcomer(setup, attempts);
    };
    // No more processes than seeds, and at least one: 8 jobs for 3 seeds become 3, and no seeds at
    // all give 1, which takes the plain loop and does nothing.
    jobs = std::max(1, std::min(jobs, seeds));
    if (jobs == 1) {
        for (int i = 0; i < seeds; ++i)
            report.results[i] = play(i);
        return report;
    }
    // Child k plays seeds k, k + jobs, ... and writes each result whole
    // down its pipe; the runs share nothing, so they may go side by side.
    struct Child {
        pid_t pid;
        int fd;
    };
    std::vector<Child> children;
    for (int k = 0; k < jobs; ++k) {
        int fds[2];
        if (pipe(fds) != 0)
            throw FatalError("Could not start the runs side by side");
        // Text still waiting in the stdio buffers would be copied into the child by fork and could
        // be written twice.
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid < 0)
            throw FatalError("Could not start the runs side by side");
        if (pid == 0) {
            close(fds[0]);
            int status = 0;
            try {
                for (int i = k; i < seeds; i += jobs) {
                    NewcomerResult r = play(i);
                    // The result crosses the pipe as raw bytes, so NewcomerResult must stay a
                    // plain value: a string or pointer in it would mean nothing in the parent.
                    if (write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r))
                        status = 1;
                }
            } catch (const GameError& error) {
                std::fprintf(stderr, "autoplay: %s\n", error.text.c_str());
                status = 1;
            }
            close(fds[1]);
            // Leaves without running the exit handlers and destructors copied from the parent,
            // which are the parent's to run.
            _exit(status);
        }
        // The parent must give up its writing end, or a read from a child that died early would
        // wait for ever instead of seeing the end. Doing so before the next fork also keeps later
        // children from inheriting it.
        close(fds[1]);
        children.push_back({pid, fds[0]});
    }
    bool failed = false;
    for (int k = 0; k < jobs; ++k) {
        // Has to step exactly as the child did, since the pipe carries no seed numbers. With 3
        // jobs and 8 seeds, child 1 sends the results for 1, 4 and 7 in that order.
        for (int i = k; i < seeds; i += jobs) {
            NewcomerResult r;
            char* at = reinterpret_cast<char*>(&r);
            size_t got = 0;
            // A read may deliver only part of a result, so it goes on until the struct is full.
            // End of pipe or an error leaves it short, which marks the sweep as failed.
            while (got < sizeof r) {
                ssize_t n = read(children[k].fd, at + got, sizeof r - got);
                if (n <= 0)
                    break;
                got += static_cast<size_t>(n);
            }
            failed |= got != sizeof r;
            report.results[i] = r;
        }
        close(children[k].fd);
        int status = 0;
        // Waiting comes after reading: a child blocked on a full pipe could not exit, and both
        // sides would wait on each other.
        waitpid(children[k].pid, &status, 0);
        failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    // Thrown only once every child has been read and waited for, so that none is left behind; the
    // incomplete report is not returned.
    if (failed)
        throw FatalError("A run side by side failed");
    return report;
}

// Unlike Summarise, this takes the ticks of every run, finished or not, since time spent failing
// is part of the picture. Calmness still comes from finished runs only.
NewcomerSummary SummariseNewcomer(const NewcomerReport& report, int attempts)
{
    NewcomerSummary s;
    s.seeds = static_cast<int>(report.results.size());
    s.finishedOn.assign(static_cast<size_t>(attempts), 0);
    std::vector<int> ticks;
    std::vector<float> calm;
    int played = 0;
    for (const NewcomerResult& r : report.results) {
        ticks.push_back(r.ticks);
        played += r.attempts;
        s.virusBreakdowns += r.virusBreakdowns;
        s.soulBreakdowns += r.soulBreakdowns;
        s.otherBreakdowns += r.otherBreakdowns;
        // Guards the index below: finishing on attempt 2 goes to slot 1, and a value outside 1 to
        // attempts counts as not finished.
        if (r.finishedOn < 1 || r.finishedOn > attempts)
            continue;
        ++s.finishedOn[r.finishedOn - 1];
        ++s.finished;
        calm.push_back(r.calmness);
    }
    if (!ticks.empty()) {
        // The cast keeps the fraction: 7 attempts over 4 seeds give 1.75, where integer division
        // would give 1.
        s.meanAttempts = static_cast<float>(played) / s.seeds;
        long total = 0;
        for (int t : ticks)
            total += t;
        s.meanTicks = static_cast<int>(std::lround(static_cast<double>(total) / ticks.size()));
        s.maxTicks = *std::max_element(ticks.begin(), ticks.end());
    }
    if (!calm.empty()) {
        s.medianCalmness = Median(calm);
        s.minCalmness = *std::min_element(calm.begin(), calm.end());
    }
    return s;
}

// The number of attempts sets the number of columns and should be the one the sweep was played
// with, because the summary leaves out finishes on later attempts.
std::string FormatNewcomerReport(const std::vector<NewcomerReport>& reports, int attempts)
{
    std::ostringstream out;
    out << "| Map | File |";
    for (int a = 1; a <= attempts; ++a)
        out << " Attempt " << a << " |";
    out << " Within " << attempts
        << " | Attempts (mean) | Time in all (mean, max) | Calmness (median, min) | Breakdowns: virus, souls, other "
           "|\n|---|---|";
    for (int a = 1; a <= attempts; ++a)
        out << "---|";
    out << "---|---|---|---|---|\n";
    for (const NewcomerReport& report : reports) {
        NewcomerSummary s = SummariseNewcomer(report, attempts);
        out << "| " << report.map << " | " << report.file << " |";
        for (int a = 0; a < attempts; ++a)
            out << " " << s.finishedOn[a] << " |";
        char mean[32];
        std::snprintf(mean, sizeof mean, "%.2f", s.meanAttempts);
        out << " " << s.finished << "/" << s.seeds << " | " << mean << " | " << Seconds(s.meanTicks) << " s, "
            << Seconds(s.maxTicks) << " s | ";
        if (s.finished > 0)
            out << Calm(s.medianCalmness) << ", " << Calm(s.minCalmness) << " |";
        else
            out << "- |";
        out << " " << s.virusBreakdowns << ", " << s.soulBreakdowns << ", " << s.otherBreakdowns << " |\n";
    }
    for (const NewcomerReport& report : reports) {
        out << "\n### Map " << report.map << ": " << report.file << "\n\n";
        out << "| Seed | Finished | Attempts | Time in all | Calmness | Breakdowns: virus, souls, other |\n"
               "|---|---|---|---|---|---|\n";
        for (size_t i = 0; i < report.results.size(); ++i) {
            const NewcomerResult& r = report.results[i];
            // A finish is looked for first, then a time out; a run with neither ended with the
            // breakdown of its last attempt.
            std::string how = r.finishedOn > 0 ? "on attempt " + std::to_string(r.finishedOn)
                              : r.timedOut     ? "no (time out)"
                                               : "no (broke down)";
            out << "| " << report.seeds[i] << " | " << how << " | " << r.attempts << " | " << Seconds(r.ticks) << " s | "
                << (r.finishedOn > 0 ? Calm(r.calmness) : "-") << " | " << r.virusBreakdowns << ", "
                << r.soulBreakdowns << ", " << r.otherBreakdowns << " |\n";
        }
    }
    return out.str();
}
