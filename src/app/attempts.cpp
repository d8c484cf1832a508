/*
 * Records an attempt at a map as a demo while it is played and, once the map is finished, turns it
 * into a tally and decides whether it becomes the stored best. Around each tick the loop calls
 * BeforeTick and then AfterTick; MapFinished and BreakdownOver come in between and leave notes
 * that AfterTick reads. When an attempt ends, begun_ is cleared, and the next BeforeTick takes a
 * new snapshot of the level. Judge weighs the wall time against the ticks, has CheckBestRun replay
 * a faster run, and saves it only if that agrees.
 */
#include "app/attempts.h"

#include <cerrno>
#include <cstring>

#include "app/places.h"
#include "base/debug.h"
#include "base/error.h"
#include "demo/demorun.h"
#include "demo/demostart.h"
#include "platform/mapfiles.h"
#include "sim/attempttime.h"
#include "sim/digest.h"
#include "sim/headless.h"
#include "sim/input.h"

namespace {

// How far the wall time of an attempt's ticks may stray from 16 ms each
// and the run still count, and the slack for the first tick's wait.
const double kSpeedTolerance = 0.25;
const std::chrono::milliseconds kSpeedSlack(250);

// The souls calmed in an attempt are the fall in this count between Begin and MapFinished: 4 at
// the start and 1 left gives 3.
int SoulsIn(const Level& level)
{
    int souls = 0;
    for (const Object& o : level.objects)
        souls += o.kind == KIND_MONSTER;
    return souls;
}

}  // namespace

// The reference may point into the object `reader` shares, so it must not outlive the last owner
// of that object.
const MapReader& MapSource::Reader() const
{
    if (reader)
        return *reader;
    return SharedMapFiles();
}

std::vector<std::string> TallyLines(const AttemptTally& t)
{
    std::vector<std::string> lines;
    std::string time = "Map " + std::to_string(t.mapNumber) + " in " + TimeText(t.ticks);
    if (t.par > 0)
        time += ", par " + SecondsText(t.par);
    lines.push_back(time);
    // A best of 0 ticks stands for no best, which is what separates a first best time from an
    // improved one. With the two optional lines the tally has three to five lines.
    if (t.beaten && t.bestBefore > 0)
        lines.push_back("New best! Was " + TimeText(t.bestBefore));
    else if (t.beaten)
        lines.push_back("First best time");
    else if (t.bestBefore > 0)
        lines.push_back("Best " + TimeText(t.bestBefore) + ", not beaten");
    if (!t.beaten && !t.whyNot.empty())
        lines.push_back(t.whyNot);
    lines.push_back("Souls calmed " + std::to_string(t.calmed) + " of " + std::to_string(t.souls));
    lines.push_back("Retries " + std::to_string(t.retries));
    return lines;
}

std::string LevelStatLine(const AttemptTally& t)
{
    return "map " + t.map + " ticks " + std::to_string(t.ticks) + " time " + TimeText(t.ticks) + " retries " +
           std::to_string(t.retries) + " souls " + std::to_string(t.calmed) + "/" + std::to_string(t.souls);
}

// Sets the whole attempt back to its start except retries_, which must survive a breakdown on the
// same map.
void AttemptLog::Begin(const Level& level)
{
    begun_ = true;
    ended_ = false;
    demo_ = Demo();
    demo_.version = kDemoStartVersion;
    demo_.data = setup_.source.data;
    const int number = level.MapNumber();
    if (number != mapNumber_) {
        // A new map: its retries start from none.
        retries_ = 0;
        mapNumber_ = number;
    }
    // Map numbers count from 1, so map 3 is stored as savedLevel 2 and found at index 2 of the
    // list. A number outside the list leaves map_ empty.
    demo_.savedLevel = number > 0 ? number - 1 : 0;
    demo_.maps.assign(level.maps.begin(), level.maps.end());
    demo_.start = EncodeWorldStart(level);
    map_ = number > 0 && number <= static_cast<int>(demo_.maps.size()) ? demo_.maps[number - 1] : "";
    timeTicks_ = 0;
    souls_ = SoulsIn(level);
    played_ = {};
    since_ = setup_.now();
    paused_ = false;
}

void AttemptLog::BeforeTick(const Level& level)
{
    // The snapshot has to come before the tick changes the world, or the demo would start one tick
    // late.
    if (!begun_)
        Begin(level);
    if (TickCountsInTime(level))
        ++timeTicks_;
}

bool AttemptLog::MapFinished(Level& level)
{
    // The print and the soul count are taken before the base class is called, since that call may
    // move the level on to another map.
    end_ = TakeWorldPrint(level);
    calmedAtEnd_ = souls_ - SoulsIn(level);
    ended_ = true;
    return Progression::MapFinished(level);
}

void AttemptLog::BreakdownOver(Level& level)
{
    ++retries_;
    Progression::BreakdownOver(level);
}

bool AttemptLog::AfterTick(const TickInput& input, const Level& level, TickResult result, AttemptTally& tally)
{
    // Equal inputs in a row share one run: five ticks of one input and then one of another make
    // two runs, with counts 5 and 1.
    if (!demo_.runs.empty() && demo_.runs.back().input == input) {
        ++demo_.runs.back().count;
    } else {
        DemoRun run;
        run.input = input;
        run.count = 1;
        demo_.runs.push_back(run);
    }
    ++demo_.tickCount;
    if (result == TickResult::Played) {
        // The tick is already counted here, so a checkpoint's number is the ticks played up to the
        // state it describes. A tick that ends the attempt leaves none.
        if (demo_.tickCount % kDemoCheckpointTicks == 0)
            demo_.checkpoints.push_back(DemoCheckpoint{demo_.tickCount, TakeWorldPrint(level)});
        return false;
    }
    // Either way the next tick begins another attempt.
    begun_ = false;
    // A retry yields no tally but keeps retries_ and mapNumber_, so Begin goes on counting for the
    // same map.
    if (result == TickResult::Retried || !ended_)
        return false;
    demo_.finished = true;
    demo_.outcome = result == TickResult::GameWon ? DEMO_GAME_WON : DEMO_MAP_FINISHED;
    demo_.end = end_;
    // While paused, the span since since_ has already been added by PauseStarted; adding it here
    // would count the pause as play.
    if (!paused_)
        played_ += setup_.now() - since_;
    tally = AttemptTally();
    tally.mapNumber = mapNumber_;
    tally.map = map_;
    tally.ticks = timeTicks_;
    tally.calmed = calmedAtEnd_;
    tally.souls = souls_;
    tally.retries = retries_;
    auto par = setup_.par.find(map_);
    tally.par = par == setup_.par.end() ? 0 : par->second;
    Judge(tally);
    std::string shown;
    for (const std::string& line : TallyLines(tally))
        shown += (shown.empty() ? "" : " / ") + line;
    debug << LOG_AT << "Tally: " << LevelStatLine(tally) << ": " << shown << std::endl;
    if (setup_.levelStat) {
        std::fprintf(setup_.levelStat, "%s\n", LevelStatLine(tally).c_str());
        // Flushed per map, so a finished map's line is not left in the buffer if the process dies
        // later.
        std::fflush(setup_.levelStat);
    }
    // The map after it has retries of its own.
    retries_ = 0;
    mapNumber_ = 0;
    return true;
}

void AttemptLog::Judge(AttemptTally& tally)
{
    if (!setup_.keepRecords)
        return;
    std::string contents;
    try {
        contents = MapContentsDigest(setup_.source.FileOf(map_));
    } catch (const GameError& e) {
        debug << LOG_AT << "Record not counted: " << e.text << std::endl;
    }
    MapRecord best;
    std::string why;
    // With no digest the lookup is skipped. A best that is found goes into the tally before the
    // checks below, so it is shown even for a run that does not count.
    const bool hadBest = !contents.empty() && ReadRecord(setup_.folder, map_, contents, best, why);
    if (!why.empty())
        debug << LOG_AT << "Record not counted: " << why << std::endl;
    tally.bestBefore = hadBest ? best.ticks : 0;
    const double expected = static_cast<double>(timeTicks_) * rules::kTickMs;
    const double took = std::chrono::duration<double, std::milli>(played_).count();
    const double slack = static_cast<double>(kSpeedSlack.count());
    if (contents.empty()) {
        tally.whyNot = "No record: map unreadable";
        debug << LOG_AT << "No record for " << map_ << ": its file cannot be read" << std::endl;
        return;
    }
    // At 16 ms a tick, 1000 ticks are expected to take 16000 ms, and anything from 11750 to 20250
    // ms is accepted.
    if (took > expected * (1 + kSpeedTolerance) + slack || took < expected * (1 - kSpeedTolerance) - slack) {
        tally.whyNot = "No record: unusual speed";
        debug << LOG_AT << "No record for " << map_ << ": " << timeTicks_ << " ticks took "
              << static_cast<long>(took) << " ms, not about " << static_cast<long>(expected) << " ms" << std::endl;
        return;
    }
    tally.counted = true;
    // A tie keeps the older best. Returning here also spares the replay for runs that could not
    // replace it.
    if (hadBest && best.ticks <= timeTicks_)
        return;
    const std::string problem = CheckBestRun(demo_, setup_.source, timeTicks_);
    if (!problem.empty()) {
        tally.whyNot = "No record: replay differs";
        debug << LOG_AT << "Best run of " << map_ << " not kept: its demo " << problem << std::endl;
        return;
    }
    MapRecord record;
    record.map = map_;
    record.contents = contents;
    record.ticks = timeTicks_;
    record.date = TodayText();
    record.demo = RecordFileName(map_);
    // The last four characters give way to the tick count, so a 512-tick run's name ends in
    // "-512.demo" and differs from that of the slower best it replaces.
    record.demo = record.demo.substr(0, record.demo.size() - 4) + "-" + std::to_string(timeTicks_) + ".demo";
    const std::string failed = SaveRecord(setup_.folder, record, EncodeDemo(demo_));
    if (!failed.empty()) {
        tally.whyNot = "No record: not saved";
        debug << LOG_AT << "Best run of " << map_ << " not kept: " << failed << std::endl;
        return;
    }
    // Set only after SaveRecord reports no problem, so the tally never announces a best that was
    // not stored.
    tally.beaten = true;
    debug << LOG_AT << "Best run of " << map_ << ": " << TimeText(timeTicks_) << " (" << timeTicks_
          << " ticks), kept in " << setup_.folder << "/" << record.demo << std::endl;
}

void AttemptLog::PauseStarted()
{
    // A second call without PauseEnded adds nothing, because the span was closed by the first.
    if (begun_ && !paused_)
        played_ += setup_.now() - since_;
    paused_ = true;
}

void AttemptLog::PauseEnded(int choice, bool reseeded, uint32_t seed)
{
    paused_ = false;
    since_ = setup_.now();
    if (!begun_)
        return;
    if (choice == -1) {
        // Restart: the attempt is given up; the first map begins another.
        begun_ = false;
        // No map has number 0, so Begin clears the retries even when the restart lands on the map
        // just played.
        mapNumber_ = 0;
        return;
    }
    if (reseeded) {
        DemoEvent event;
        // The event carries the number of ticks already played: after 100 ticks it is stamped 100,
        // ahead of the next one. The cast keeps the seed's 32 bits in a signed field.
        event.tick = demo_.tickCount;
        event.kind = DEMO_EVENT_CONTINUE;
        event.value = static_cast<int32_t>(seed);
        demo_.events.push_back(event);
    }
    // The next BeforeTick then builds a new demo from the level as it stands, which also drops an
    // event added just above.
    if (demo_.runs.empty()) {
        // Nothing played yet: the attempt starts where the menu left it.
        begun_ = false;
    }
}

// Each text returned begins with a verb because Judge logs it after "its demo". The checks run
// from reading back, through loading and replaying, to the end state and the time.
std::string CheckBestRun(const Demo& demo, const MapSource& source, long timeTicks)
{
    // The demo as it will be read back from its file.
    const std::string bytes = EncodeDemo(demo);
    Demo read;
    std::string error;
    if (!ParseDemo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), read, error))
        return "cannot be read back: " + error;
    Level level;
    try {
        LoadHeadless(level, source.manifest.c_str(), source.Reader(), source.resolve);
        StartDemoRun(level, read);
    } catch (const GameError& e) {
        return "is refused: " + e.text;
    }
    DemoReplay replay(level, read);
    while (!replay.Done())
        replay.Step();
    if (replay.Failed())
        return "stopped at tick " + std::to_string(replay.Ticks()) + ": " + replay.Error().text;
    if (!replay.Matches())
        return "does not replay as played: " + DescribeDifference(replay.Difference());
    // A matching end state is not enough: the counted ticks are the time the record will hold, so
    // they must agree too.
    if (static_cast<long>(replay.TimeTicks()) != timeTicks)
        return "replays in " + std::to_string(replay.TimeTicks()) + " ticks of play, not " + std::to_string(timeTicks);
    return "";
}

AttemptLog::Setup RecordsSetup(const Places& places, const MapSource& source, const std::string& collection,
                               bool keepRecords, FILE* levelStat)
{
    AttemptLog::Setup setup;
    setup.keepRecords = keepRecords;
    setup.source = source;
    setup.folder = RecordFolder(places.records, collection);
    std::vector<std::string> problems;
    setup.par = ReadParTimes(ParFileOf(source.manifest), problems);
    // A bad par line is logged and play goes on; a map without a par time gets 0 in its tally.
    for (const std::string& problem : problems)
        debug << LOG_AT << "Par time skipped: " << problem << std::endl;
    setup.levelStat = levelStat;
    return setup;
}

FILE* OpenLevelStat(const std::string& path)
{
    if (path.empty())
        return nullptr;
    // Mode "w" empties an existing file. On failure the null result simply means that AfterTick
    // writes no lines.
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        std::fprintf(stderr, "virus: --levelstat %s: %s\n", path.c_str(), std::strerror(errno));
    return file;
}
