// The time of an attempt, the start block of a demo begun mid-run, the
// attempts' log with its best runs, the record files and the par file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/attempts.h"
#include "app/records.h"
#include "demo/demo.h"
#include "demo/demorun.h"
#include "demo/demostart.h"
#include "fixtures.h"
#include "platform/mapfiles.h"
#include "sim/attempttime.h"
#include "sim/digest.h"
#include "sim/headless.h"
#include "sim/input.h"
#include "sim/level.h"
#include "sim/mapimage.h"

namespace {

// TimeText turns a count of ticks into minutes, seconds and hundredths, and SecondsText does it
// for whole seconds without hundredths. TicksOfSeconds goes the other way.
TEST(AttemptTime, ShowsMinutesSecondsAndCutHundredths)
{
    struct Case {
        long ticks;
        const char* shown;
    };
    // The table fixes a tick at 16 ms, 62.5 to the second. 6 ticks are 0.096 s and show as 0.09;
    // 3749 are 59.984 s and must not be rounded up into the next minute. A count below zero shows
    // as zero.
    const Case cases[] = {
        {0, "0:00.00"},    {1, "0:00.01"},     {6, "0:00.09"},      {62, "0:00.99"},
        {63, "0:01.00"},   {3749, "0:59.98"},  {3750, "1:00.00"},   {37500, "10:00.00"},
        {-5, "0:00.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeText(c.ticks), c.shown) << c.ticks << " ticks";
    EXPECT_EQ(TicksOfSeconds(5), 313);  // 312.5 ticks, rounded up
    // 10 * 62.5 is a whole number, so rounding up must add nothing here.
    EXPECT_EQ(TicksOfSeconds(10), 625);
    EXPECT_EQ(SecondsText(5), "0:05");
    EXPECT_EQ(SecondsText(65), "1:05");
    EXPECT_EQ(SecondsText(600), "10:00");
}

// A tick counts while calmness is above zero, however little is left, and stops counting at
// exactly 0.
TEST(AttemptTime, TheBreakdownsFadeDoesNotCount)
{
    Level level;
    level.calmness = 0.01f;
    EXPECT_TRUE(TickCountsInTime(level));
    level.calmness = 0;
    EXPECT_FALSE(TickCountsInTime(level));
}

// Map 1: the portal right below the start. Map 2: the portal two tiles
// below, a chaser and the virus that change the world as it is walked.
const std::vector<std::vector<std::string>> kMaps = {
    {"#####", "#.@.#", "#.P.#", "#####"},
    {"#######", "#..@..#", "#.....#", "#..P..#", "#M...v#", "#######"},
};

// Both maps have the portal straight below the start, so holding this one action finishes them
// without a turn.
TickInput Forward()
{
    TickInput input;
    input.actions = ACTION_FORWARD;
    return input;
}

// The game's loop, headless: the log around every tick, on a clock that
// moves `msPerTick` a tick.
class Attempts : public ::testing::Test {
protected:
    // Each test gets its own folder with map1.bmp, map2.bmp and a manifest that lists them, so no
    // record of one test is seen by another.
    void SetUp() override
    {
        manifest = WriteHeadlessManifest(dir, kMaps);
        source.manifest = manifest;
    }

    // Builds the setup of a log and also resets the fixture's clock and step, which Play moves.
    // Call it right before the Play that uses it: a second call changes the speed for a log made
    // earlier too.
    AttemptLog::Setup MakeSetup(int msPerTick)
    {
        AttemptLog::Setup setup;
        setup.keepRecords = true;
        // Taken as it stands at this moment, so a test that wants another manifest, resolver or
        // reader must change source before calling MakeSetup.
        setup.source = source;
        setup.folder = dir.file("records/campaign");
        clock = std::chrono::steady_clock::time_point();
        step = std::chrono::milliseconds(msPerTick);
        // The log reads the fixture's own clock through this pointer, so time passes only when
        // Play adds a step. The logs are locals of the test bodies and end before the fixture
        // does.
        setup.now = [this] { return clock; };
        return setup;
    }

    // Plays from map 1, standing still `wait` ticks at the start of each
    // attempt, until the game is won; returns the tallies.
    std::vector<AttemptTally> Play(AttemptLog& log, int wait)
    {
        Level level;
        LoadHeadless(level, source.manifest.c_str(), source.Reader(), source.resolve);
        // The same seed for each run, so that runs differ by their waiting and not by the world's
        // random numbers.
        level.random.Seed(99);
        EXPECT_TRUE(level.EnterMap(1));
        std::vector<AttemptTally> tallies;
        int onMap = 0;
        // The bound ends a run that never wins; it then returns fewer tallies, which the callers'
        // size checks catch.
        for (int tick = 0; tick < 2000; ++tick) {
            // The count rises with each tick on the map: with a wait of 20, ticks 0 to 19 stand
            // still and the next one walks.
            const TickInput input = onMap++ < wait ? TickInput() : Forward();
            // The order matters: BeforeTick sees the world before it moves, RunTick reports to the
            // log while it runs, and the clock moves before AfterTick, so each tick appears to
            // last msPerTick.
            log.BeforeTick(level);
            TickResult result = level.RunTick(input, log);
            clock += step;
            AttemptTally tally;
            // AfterTick returns true when it has filled in a tally, which is once for each map
            // finished here, not on each tick.
            if (log.AfterTick(input, level, result, tally))
                tallies.push_back(tally);
            // Any result but an ordinary tick starts the wait over, so the player stands still
            // again on the next map or after a retry.
            if (result != TickResult::Played)
                onMap = 0;
            if (result == TickResult::GameWon)
                break;
        }
        return tallies;
    }

    TempDir dir;
    std::string manifest;
    MapSource source;  // the campaign's way unless a test finds its maps otherwise
    std::chrono::steady_clock::time_point clock;
    std::chrono::steady_clock::duration step{};
};

// Three logs in turn write to one folder, with waits of 20, 30 and 0 ticks. Each log is new, so
// the best run it compares with has to come from the files the one before it left.
TEST_F(Attempts, AFasterRunReplacesTheBestAndASlowerOneKeepsIt)
{
    AttemptLog first(MakeSetup(16));
    std::vector<AttemptTally> slow = Play(first, 20);
    ASSERT_EQ(slow.size(), 2u);
    for (const AttemptTally& t : slow) {
        EXPECT_TRUE(t.counted && t.beaten) << t.map << ": " << t.whyNot;
        // 0 stands for no earlier record, so the first run on each map counts as beaten.
        EXPECT_EQ(t.bestBefore, 0);
        EXPECT_EQ(t.retries, 0) << t.map;
    }
    EXPECT_EQ(slow[1].mapNumber, 2);
    // Map 2 holds a single M; the virus is not counted among the souls.
    EXPECT_EQ(slow[1].souls, 1);
    const std::string folder = dir.file("records/campaign");
    MapRecord best;
    std::string why;
    const std::string map2 = dir.file("map2.bmp");
    // A record is looked up by the map's name together with the digest of its contents; both must
    // fit.
    ASSERT_TRUE(ReadRecord(folder, map2, MapContentsDigest(map2), best, why)) << why;
    EXPECT_EQ(best.ticks, slow[1].ticks);

    // The kept demo of map 2 begun after map 1's portal replays to its time.
    Demo demo;
    ASSERT_TRUE(ReadDemoFile(folder + "/" + best.demo, demo, why)) << why;
    EXPECT_EQ(demo.version, kDemoStartVersion);
    EXPECT_EQ(CheckBestRun(demo, source, best.ticks), "");
    // The replayed time must match exactly: one tick more than the demo takes is already refused.
    EXPECT_NE(CheckBestRun(demo, source, best.ticks + 1), "");

    AttemptLog slower(MakeSetup(16));
    std::vector<AttemptTally> again = Play(slower, 30);
    ASSERT_EQ(again.size(), 2u);
    // Guards the comparison below: without a retry, the ten extra ticks of waiting are what makes
    // this run the longer one.
    ASSERT_EQ(again[1].retries, 0);
    EXPECT_GT(again[1].ticks, best.ticks);
    EXPECT_FALSE(again[1].beaten);
    EXPECT_EQ(again[1].bestBefore, best.ticks);
    MapRecord still;
    ASSERT_TRUE(ReadRecord(folder, map2, MapContentsDigest(map2), still, why)) << why;
    // The whole text is compared, so a slower run may not change the date or the demo's name
    // either.
    EXPECT_EQ(RecordText(still), RecordText(best));

    AttemptLog faster(MakeSetup(16));
    std::vector<AttemptTally> quick = Play(faster, 0);
    ASSERT_EQ(quick.size(), 2u);
    EXPECT_TRUE(quick[1].beaten);
    EXPECT_EQ(quick[1].bestBefore, best.ticks);
    MapRecord now;
    ASSERT_TRUE(ReadRecord(folder, map2, MapContentsDigest(map2), now, why)) << why;
    EXPECT_EQ(now.ticks, quick[1].ticks);
    // The faster run is kept under a new name, and the demo it replaces must be gone from the
    // folder.
    EXPECT_NE(now.demo, best.demo);
    struct stat gone;
    EXPECT_NE(stat((folder + "/" + best.demo).c_str(), &gone), 0) << "the replaced demo is still there";
}

// At 8 ms a tick the game runs twice as fast as its 16 ms, at 40 ms two and a half times slower.
// Both are still tallied, but neither is counted.
TEST_F(Attempts, RunsAtAnUnusualSpeedSetNoRecord)
{
    for (int ms : {8, 40}) {
        AttemptLog log(MakeSetup(ms));
        // Long enough on map 1, where nothing harms the player, for the
        // speed to tell.
        std::vector<AttemptTally> tallies = Play(log, 200);
        ASSERT_FALSE(tallies.empty());
        EXPECT_GT(tallies[0].ticks, 200);
        EXPECT_FALSE(tallies[0].counted) << ms << " ms a tick";
        EXPECT_EQ(tallies[0].whyNot, "No record: unusual speed");
    }
    // Read after both runs, so neither speed may have left a record of map 1.
    MapRecord none;
    std::string why;
    const std::string map1 = dir.file("map1.bmp");
    EXPECT_FALSE(ReadRecord(dir.file("records/campaign"), map1, MapContentsDigest(map1), none, why));
}

TEST_F(Attempts, AChangedMapHasNoRecordAndItsDemoIsRefused)
{
    AttemptLog log(MakeSetup(16));
    ASSERT_EQ(Play(log, 0).size(), 2u);
    const std::string folder = dir.file("records/campaign");
    const std::string map2 = dir.file("map2.bmp");
    MapRecord best;
    std::string why;
    ASSERT_TRUE(ReadRecord(folder, map2, MapContentsDigest(map2), best, why)) << why;
    Demo demo;
    // The demo is loaded while the record still stands; once the map is changed, ReadRecord fails
    // and no longer leads to it.
    ASSERT_TRUE(ReadDemoFile(folder + "/" + best.demo, demo, why)) << why;

    // One floor tile of map 2 made a wall, away from the way walked.
    WriteMapImage(map2, {"#######", "#..@..#", "#.....#", "#..P..#", "#M..#v#", "#######"});
    // The name is the same as before, so only the new digest can tell that the record belongs to
    // another map.
    EXPECT_FALSE(ReadRecord(folder, map2, MapContentsDigest(map2), best, why));
    EXPECT_NE(why.find("the map has changed since"), std::string::npos) << why;
    const std::string refused = CheckBestRun(demo, source, best.ticks);
    EXPECT_NE(refused.find("the map"), std::string::npos) << refused;
}

// The map list of a pack names its maps as the pack wrote them; the files
// are found elsewhere.
class ByName : public MapReader {
public:
    explicit ByName(NameResolver resolve) : resolve_(std::move(resolve)) {}
    // The name is resolved first and the shared files then read what it leads to, so callers can
    // keep using the pack's names.
    void Read(const char* name, MapImage& image) const override { SharedMapFiles().Read(resolve_(name).c_str(), image); }

private:
    NameResolver resolve_;
};

TEST_F(Attempts, APacksBestRunIsBoundToTheFileItsNameFindsAndNamesThePack)
{
    const std::string list = ReadTextFile(manifest);
    std::string named = list;
    // Each full path in the list becomes a name such as pack:map1.bmp. If a path were not in the
    // list, find would give npos and replace would throw, so the test cannot go on with a half
    // renamed list.
    for (const char* map : {"map1.bmp", "map2.bmp"})
        named.replace(named.find(dir.file(map)), dir.file(map).size(), std::string("pack:") + map);
    const std::string packList = dir.file("pack.txt");
    WriteTextFile(packList, named);
    const std::string root = dir.file("");
    source.manifest = packList;
    // Strips the five characters of the prefix: pack:map2.bmp becomes map2.bmp in the test's
    // folder. Other names pass unchanged.
    source.resolve = [root](const std::string& name) {
        return name.rfind("pack:", 0) == 0 ? root + name.substr(5) : name;
    };
    // The reader gets the same resolver as the source, so that the map played and the file whose
    // digest is taken are the same one.
    source.reader = std::make_shared<ByName>(source.resolve);
    source.data.kind = DEMO_DATA_PACK;
    source.data.name = "pack";
    AttemptLog log(MakeSetup(16));
    std::vector<AttemptTally> tallies = Play(log, 0);
    ASSERT_EQ(tallies.size(), 2u);
    EXPECT_EQ(tallies[1].map, "pack:map2.bmp");
    ASSERT_TRUE(tallies[1].beaten) << tallies[1].whyNot;

    const std::string folder = dir.file("records/campaign");
    MapRecord best;
    std::string why;
    // The record goes by the pack's name for the map, while the digest is that of the file behind
    // it.
    ASSERT_TRUE(ReadRecord(folder, "pack:map2.bmp", MapContentsDigest(dir.file("map2.bmp")), best, why)) << why;
    Demo demo;
    ASSERT_TRUE(ReadDemoFile(folder + "/" + best.demo, demo, why)) << why;
    EXPECT_EQ(demo.data.kind, DEMO_DATA_PACK);
    EXPECT_EQ(demo.data.name, "pack");
    EXPECT_EQ(demo.maps, (std::vector<std::string>{"pack:map1.bmp", "pack:map2.bmp"}));
    EXPECT_EQ(CheckBestRun(demo, source, best.ticks), "");
    // Without the pack's way of finding its maps the run cannot be replayed.
    MapSource plain;
    plain.manifest = packList;
    EXPECT_NE(CheckBestRun(demo, plain, best.ticks), "");
}

TEST(StartBlock, ADamagedBlockIsRefused)
{
    Level level;
    FillLevel(level, {"#####", "#.@M#", "#####"});
    // The block is made in a world with two monster animations; the last check applies it to a
    // world with one.
    level.monsterAnims.resize(2);
    const std::string bytes = EncodeWorldStart(level);
    std::string error;
    EXPECT_TRUE(CheckWorldStart(bytes, error)) << error;
    // The cuts leave nothing, only the first bytes, half, and all but the last byte; each must be
    // told as truncated rather than read past its end.
    for (size_t cut : {size_t(0), size_t(4), bytes.size() / 2, bytes.size() - 1}) {
        EXPECT_FALSE(CheckWorldStart(bytes.substr(0, cut), error)) << cut;
        EXPECT_NE(error.find("truncated"), std::string::npos) << error;
    }
    // One byte too many is refused as well, so the block has to end exactly where its contents do.
    EXPECT_FALSE(CheckWorldStart(bytes + "x", error));
    // Another list of animations than the world's.
    Level other;
    FillLevel(other, {"#####", "#.@M#", "#####"});
    other.monsterAnims.resize(1);
    // CheckWorldStart accepts these bytes, as it sees no world; only applying them can show that
    // the animations differ.
    EXPECT_FALSE(ApplyWorldStart(other, bytes, error));
    EXPECT_NE(error.find("animations"), std::string::npos) << error;
}

TEST(StartBlock, OnlyVersionSixHasOneAndItSurvivesTheFile)
{
    Level level;
    FillLevel(level, {"#####", "#.@.#", "#.P.#", "#####"});
    Demo demo;
    demo.version = kDemoStartVersion;
    demo.maps = {"data/a.bmp"};
    demo.start = EncodeWorldStart(level);
    // One run of three forward ticks, the same total that tickCount states.
    demo.runs.push_back(DemoRun{Forward(), false, 3});
    demo.tickCount = 3;
    demo.finished = true;
    demo.outcome = DEMO_MAP_FINISHED;
    std::string bytes = EncodeDemo(demo);
    Demo read;
    std::string error;
    ASSERT_TRUE(ParseDemo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), read, error)) << error;
    EXPECT_EQ(read.start, demo.start);
    EXPECT_EQ(read.tickCount, 3u);

    // The same bytes called version 5, whose header is laid out alike:
    // the start block is no block of it.
    std::string old = bytes;
    // The byte at index 4 holds the version, so changing it alone relabels the file and leaves the
    // rest as it was.
    old[4] = 5;
    EXPECT_FALSE(ParseDemo(reinterpret_cast<const uint8_t*>(old.data()), old.size(), read, error));
    // Version 6 without its start block.
    demo.start.clear();
    // Encoding as version 5 leaves the start block out; setting the version byte to 6 afterwards
    // makes the parser look for a block that is not there.
    Demo bare = demo;
    bare.version = 5;
    std::string none = EncodeDemo(bare);
    none[4] = kDemoStartVersion;
    EXPECT_FALSE(ParseDemo(reinterpret_cast<const uint8_t*>(none.data()), none.size(), read, error));
    EXPECT_NE(error.find("start block"), std::string::npos) << error;
}

TEST(RecordFile, DamagedRecordsAreRefusedWithTheirReason)
{
    const std::string good = "map data/map01.bmp\ncontents 0123456789abcdef\nticks 512\ndate 2027-01-03\n"
                             "demo map01-512.demo\n";
    MapRecord r;
    std::string why;
    ASSERT_TRUE(ParseRecord(good, r, why)) << why;
    EXPECT_EQ(r.ticks, 512);
    // Writing the parsed record gives back the same text, so the order and form of the lines are
    // fixed.
    EXPECT_EQ(RecordText(r), good);
    struct Case {
        std::string text;
        // Only a part of the expected reason, looked for inside the full message.
        const char* why;
    };
    // Half of the 91 characters is 45, which ends right after the contents line, so the ticks are
    // missing. A second ticks line is refused like an unknown one, 12x because the whole value
    // must be a number, and a demo name may not lead out of the folder.
    const Case cases[] = {
        {"", "no map line"},
        {good.substr(0, good.size() / 2), "no"},
        {good + "ticks 3\n", "a line that is no record's"},
        {"map a\ncontents b\nticks -4\ndate d\ndemo e\n", "no time"},
        {"map a\ncontents b\nticks 12x\ndate d\ndemo e\n", "no time"},
        {"map a\ncontents b\nticks 12\ndate d\ndemo ../../e\n", "no file in the folder"},
        {"map a\ncontents b\nticks 12\ndate d\ncolour red\n", "a line that is no record's"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ParseRecord(c.text, r, why)) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    }
}

TEST(RecordFile, ASaveReplacesOnlyThisMapsDemos)
{
    TempDir dir;
    const std::string folder = dir.file("records/campaign");
    MapRecord r;
    r.map = "data/map01.bmp";
    r.contents = "0123456789abcdef";
    r.ticks = 500;
    r.date = "2027-01-03";
    r.demo = "map01-500.demo";
    // Saves the record together with the demo's bytes; an empty string means success. The folder
    // exists from here on for the files put into it below.
    ASSERT_EQ(SaveRecord(folder, r, "first"), "");
    // What a cut save left behind, and another map's demo.
    WriteTextFile(folder + "/map01-450.demo", "left behind");
    WriteTextFile(folder + "/map02-300.demo", "another map's");
    MapRecord faster = r;
    faster.ticks = 400;
    faster.demo = "map01-400.demo";
    ASSERT_EQ(SaveRecord(folder, faster, "second"), "");
    MapRecord read;
    std::string why;
    WriteTextFile(dir.file("map01.bmp"), "");
    ASSERT_TRUE(ReadRecord(folder, "data/map01.bmp", "0123456789abcdef", read, why)) << why;
    EXPECT_EQ(read.demo, "map01-400.demo");
    EXPECT_EQ(ReadTextFile(folder + "/map01-400.demo"), "second");
    struct stat st;
    // Both other demos of map01 go, the replaced one and the stray that no record names, while the
    // demo of map02 stays.
    EXPECT_NE(stat((folder + "/map01-500.demo").c_str(), &st), 0);
    EXPECT_NE(stat((folder + "/map01-450.demo").c_str(), &st), 0);
    EXPECT_EQ(stat((folder + "/map02-300.demo").c_str(), &st), 0);
    // Without its demo a record does not stand.
    std::remove((folder + "/map01-400.demo").c_str());
    EXPECT_FALSE(ReadRecord(folder, "data/map01.bmp", "0123456789abcdef", read, why));
    EXPECT_NE(why.find("missing"), std::string::npos) << why;
}

TEST(ParFile, GoodLinesAreReadAndBadOnesNamed)
{
    TempDir dir;
    WriteTextFile(dir.file("par.txt"), "# pars\ndata/map01.bmp 5\n\ndata/map02.bmp ten\ndata/map03.bmp 10 # ok\n"
                                       "data/map04.bmp\ndata/map05.bmp 0\ndata/map06.bmp 5 6\n");
    std::vector<std::string> problems;
    std::map<std::string, long> pars = ReadParTimes(dir.file("par.txt"), problems);
    EXPECT_EQ(pars, (std::map<std::string, long>{{"data/map01.bmp", 5}, {"data/map03.bmp", 10}}));
    ASSERT_EQ(problems.size(), 4u);
    // Comment lines and blank lines are counted too, so the number is the one an editor shows.
    EXPECT_NE(problems[0].find("par.txt:4:"), std::string::npos) << problems[0];
    // A par file that does not exist simply gives no pars.
    EXPECT_TRUE(ReadParTimes(dir.file("none.txt"), problems).empty());
    // The par file lies in the same folder as the level list.
    EXPECT_EQ(ParFileOf("data/level.txt"), "data/par.txt");
}

// Ticks are shown as times, 1250 * 16 ms being 20.00 s and 1300 being 20.80 s, while par is held
// in whole seconds.
TEST(TallyText, SaysWhatTheRunDid)
{
    AttemptTally t;
    t.mapNumber = 3;
    t.ticks = 1250;
    t.par = 25;
    t.bestBefore = 1300;
    t.beaten = true;
    t.calmed = 2;
    t.souls = 5;
    t.retries = 1;
    EXPECT_EQ(TallyLines(t), (std::vector<std::string>{"Map 3 in 0:20.00, par 0:25", "New best! Was 0:20.80",
                                                       "Souls calmed 2 of 5", "Retries 1"}));
    t.beaten = false;
    // A par of 0 means the map has none, and the first line then leaves it out. The reason for no
    // record gets its own line only when there is one.
    t.par = 0;
    t.whyNot = "No record: unusual speed";
    EXPECT_EQ(TallyLines(t), (std::vector<std::string>{"Map 3 in 0:20.00", "Best 0:20.80, not beaten",
                                                       "No record: unusual speed", "Souls calmed 2 of 5",
                                                       "Retries 1"}));
    t.map = "data/map03.bmp";
    // The line for the statistics names the map by its file and gives the ticks beside the time,
    // all on one line.
    EXPECT_EQ(LevelStatLine(t), "map data/map03.bmp ticks 1250 time 0:20.00 retries 1 souls 2/5");
}

}  // namespace
