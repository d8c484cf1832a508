// demorecord and demoverify as a level maker runs them: a script recorded
// into a demo, then verified, and every way verification fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "demo/demo.h"
#include "demo/demorun.h"
#include "fixtures.h"
#include "platform/mapfiles.h"
#include "sim/headless.h"
#include "sim/level.h"
#include "verify.h"

namespace {

// Tests that run the demo tools as shell commands and judge them by exit status and printed text.
// The fixture writes two small maps, a manifest and an input script into a temporary folder; demos
// recorded from them are verified, then damaged or given other maps and verified again. For a
// shipped demo the test first replays the game in its own process to find the ticks worth
// altering, then hands one altered copy at a time to the verifier. The script parser is called
// directly, without a shell. Allegro is set up in main before the tests run.
struct Ran {
    int status;
    std::string out;
};

// popen hands back standard output alone, so the appended 2>&1 merges the error text into it. In a
// chain such as "cd x && tool" the redirection covers the last command only. Status stays -1 when
// no pipe could be opened.
Ran Shell(const std::string& command)
{
    Ran ran{-1, ""};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return ran;
    char buffer[4096];
    size_t got;
    // The output is drained to its end before pclose, which then waits for the command. Appending
    // by length keeps zero bytes too.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        ran.out.append(buffer, got);
    int status = pclose(pipe);
    // pclose returns a wait status, not the exit code, so the code has to be extracted. A shell
    // ended by a signal gives -1, which matches none of the statuses expected here.
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

// Single quotes make the shell take spaces and special characters as they stand; s must not hold a
// single quote itself.
std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

// Start and portal are two rows apart, and kUp swaps them: holding forward reaches the portal here
// and walks away from it there, while holding back reaches it there.
const std::vector<std::string> kDown = {
    "#####",
    "#.@.#",
    "#...#",
    "#.P.#",
    "#####",
};
const std::vector<std::string> kUp = {
    "#####",
    "#.P.#",
    "#...#",
    "#.@.#",
    "#####",
};

class DemoTools : public ::testing::Test {
protected:
    // The order of the maps matters: kDown is map 1 and kUp map 2, the last, so its portal wins
    // the game. The script is 5 idle ticks and up to 40 of walking and firing; on map 1 the portal
    // ends it at tick 17, after 12 ticks of walking.
    void SetUp() override
    {
        manifest = WriteHeadlessManifest(dir, {kDown, kUp});
        WriteTextFile(dir.file("down.txt"), "# walk to the portal\n5\n40 w space\n");
    }
    // extra goes in unquoted so that it can carry an option together with its value.
    Ran Record(const std::string& script, const std::string& out, const std::string& extra = "")
    {
        return Shell(std::string(DEMORECORD_BIN) + " --manifest " + Quote(manifest) + " " + extra + " " +
                   Quote(script) + " " + Quote(out));
    }
    // files is passed on as it is, so one call can name several demos; the caller quotes each
    // path. An empty otherManifest means the fixture's own.
    Ran Verify(const std::string& files, const std::string& otherManifest = "")
    {
        return Shell(std::string(DEMOVERIFY_BIN) + " --manifest " +
                   Quote(otherManifest.empty() ? manifest : otherManifest) + " " + files);
    }
    TempDir dir;
    std::string manifest;
};

TEST_F(DemoTools, ARecordedScriptVerifiesAndEveryFaultIsReported)
{
    std::string demo = dir.file("down.demo");
    Ran recorded = Record(dir.file("down.txt"), demo, "--seed 7");
    ASSERT_EQ(recorded.status, 0) << recorded.out;
    EXPECT_NE(recorded.out.find("map finished after"), std::string::npos) << recorded.out;

    Ran ok = Verify(Quote(demo));
    EXPECT_EQ(ok.status, 0) << ok.out;
    // 17 ticks of 16 ms, all played calm: 272 ms, the hundredths cut.
    std::string start = demo + " (map 1 of 2, " + dir.file("map1.bmp") + "): time 0:00.27, map finished after 17 ";
    EXPECT_EQ(ok.out.substr(0, start.size()), start) << ok.out;
    EXPECT_EQ(ok.out.substr(ok.out.size() - 10), "digest ok\n") << ok.out;

    std::string bytes = ReadTextFile(demo);
    Demo parsed;
    std::string error;
    ASSERT_TRUE(ParseDemo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), parsed, error)) << error;

    // The end block is the file's last 39 bytes: its kind and length, the
    // outcome, a flag, the ticks, then the digest and its five parts.
    std::string wrongDigest = bytes;
    // This byte lies in the digest, past the tick count and before the five parts. Flipping one
    // bit therefore leaves those intact, and the report must blame the digest alone.
    wrongDigest[wrongDigest.size() - 28] ^= 1;
    WriteTextFile(dir.file("digest.demo"), wrongDigest);
    // Taking off all 39 bytes leaves whole blocks and so a readable but unfinished recording;
    // taking off 3 leaves a block cut short, which is a read error.
    WriteTextFile(dir.file("cut.demo"), bytes.substr(0, bytes.size() - 39));
    WriteTextFile(dir.file("torn.demo"), bytes.substr(0, bytes.size() - 3));
    WriteTextFile(dir.file("text.demo"), "hello\n");
    // The same inputs from the second map walk away from its portal.
    parsed.savedLevel = 1;
    // savedLevel counts from 0, so 1 is the map reported as "map 2 of 2".
    WriteTextFile(dir.file("other.demo"), EncodeDemo(parsed));
    TempDir elsewhere;
    // The single map is the very one the demo was played on, so the refusal comes from the set of
    // maps having changed, not from the map played.
    std::string oneMap = WriteHeadlessManifest(elsewhere, {kDown});

    struct Case {
        const char* what;
        std::string file;
        std::string manifest;
        const char* says;
    } cases[] = {
        {"a changed digest", "digest.demo", "", "digest MISMATCH at the end, tick 17: the digest alone; recorded "},
        {"no end block", "cut.demo", "", ", not verified: the recording is unfinished"},
        {"a torn end block", "torn.demo", "", ": cannot read it: truncated inside a block"},
        {"not a demo", "text.demo", "", ": cannot read it: not a demo: wrong magic word"},
        {"another outcome", "other.demo", "", "(map 2 of 2, "},
        {"other maps", "down.demo", oneMap, "refused: This demo was recorded with other maps"},
        {"no such file", "none.demo", "", ": cannot read it: No such file or directory"},
    };
    for (const Case& c : cases) {
        Ran ran = Verify(Quote(dir.file(c.file)), c.manifest);
        EXPECT_EQ(ran.status, 1) << c.what << ": " << ran.out;
        EXPECT_NE(ran.out.find(c.says), std::string::npos) << c.what << ": " << ran.out;
        EXPECT_EQ(ran.out.find("digest ok"), std::string::npos) << c.what << ": " << ran.out;
    }
    // The table has room for one text per case; this run checks that both the replayed and the
    // recorded outcome are named.
    Ran other = Verify(Quote(dir.file("other.demo")));
    EXPECT_NE(other.out.find("unfinished after "), std::string::npos) << other.out;
    EXPECT_NE(other.out.find("recorded map finished after"), std::string::npos) << other.out;

    // One bad demo among good ones fails the run; each gets its line.
    Ran mixed = Verify(Quote(demo) + " " + Quote(dir.file("text.demo")) + " " + Quote(demo));
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(std::count(mixed.out.begin(), mixed.out.end(), '\n'), 3) << mixed.out;
}

// Copies of a shipped demo, each with one tick of its input altered, are all
// refused, at a checkpoint or the end no earlier than the altered tick.
TEST(ShippedDemo, EveryAlteredCopyIsRefusedWhereItParts)
{
    const std::string root = VIRUS_ROOT;
    Demo demo;
    std::string error;
    ASSERT_TRUE(ReadDemoFile(root + "/demos/map02.demo", demo, error)) << error;

    // The demo tick by tick, and the first tick whose held fire let a burst
    // leave (the rest of the held ticks fall in the cooldown).
    std::vector<DemoRun> ticks;
    // A run with count 3 becomes three runs with count 1, so an index into ticks is a tick number
    // from 0 and changing one entry changes one tick.
    for (const DemoRun& run : demo.runs)
        for (uint32_t i = 0; i < run.count; ++i)
            ticks.push_back(DemoRun{run.input, run.frameBefore, 1});
    int firing = -1;
    {
        char oldDir[4096];
        ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
        // The manifest path is relative to the game's root, so the working folder is switched for
        // the replay and put back afterwards.
        ASSERT_EQ(chdir(root.c_str()), 0);
        Level level;
        LoadHeadless(level, "data/level.txt", SharedMapFiles());
        StartDemoRun(level, demo);
        DemoReplay replay(level, demo);
        for (int t = 0; firing < 0 && !replay.Done(); ++t) {
            // The cooldown is read before the step, because the step itself may change it. Below
            // zero with fire held means a burst leaves on this tick; dropping a fire held during
            // the cooldown could leave the game unchanged and the copy would still verify.
            int cooldown = level.timeToBullet;
            replay.Step();
            if (ticks[t].input.Held(ACTION_FIRE) && cooldown < 0)
                firing = t;
        }
        ASSERT_EQ(chdir(oldDir), 0);
    }
    ASSERT_GE(firing, 0) << "the demo never fires";
    // Gives the first tick that the predicate accepts, or -1. The predicate also gets the index so
    // that it can look at the neighbouring tick.
    auto first = [&](auto held) {
        for (size_t t = 0; t < ticks.size(); ++t)
            if (held(ticks[t].input, t))
                return static_cast<int>(t);
        return -1;
    };
    const int turn = first([](const TickInput& in, size_t) { return in.Held(ACTION_TURN_RIGHT) || in.Held(ACTION_TURN_LEFT); });
    // The last tick of the first stretch of walking forward.
    const int walkEnds = first([&](const TickInput& in, size_t t) {
        // The bound keeps the look ahead inside the list, and it also guarantees that walkEnds +
        // 1, altered below, exists.
        return in.Held(ACTION_FORWARD) && t + 1 < ticks.size() && !ticks[t + 1].input.Held(ACTION_FORWARD);
    });
    ASSERT_GE(turn, 0);
    ASSERT_GE(walkEnds, 0);

    // tick is an index from 0 and must lie inside the demo, the fixed 40 included. alter is a
    // plain function pointer, so its lambdas cannot capture anything.
    struct Case {
        const char* what;
        int tick;
        void (*alter)(TickInput&);
    } cases[] = {
        {"a turn removed", turn, [](TickInput& in) { in.actions &= ~(ACTION_TURN_RIGHT | ACTION_TURN_LEFT); }},
        {"a mouse move changed", 40, [](TickInput& in) { in.turn += 7; }},
        {"forward held a tick longer", walkEnds + 1, [](TickInput& in) { in.actions |= ACTION_FORWARD; }},
        {"a fire dropped", firing, [](TickInput& in) { in.actions &= ~ACTION_FIRE; }},
    };
    TempDir dir;
    const std::string verify = "cd " + Quote(root) + " && " + DEMOVERIFY_BIN + " ";
    // The untouched demo has to pass first, or the refusals below would prove nothing about the
    // alterations.
    Ran unaltered = Shell(verify + "demos/map02.demo");
    EXPECT_EQ(unaltered.status, 0) << unaltered.out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Demo altered = demo;
        // Only the inputs are replaced; whatever else the demo recorded still describes the
        // original play, which is what exposes the change.
        altered.runs = ticks;
        c.alter(altered.runs[c.tick].input);
        std::string file = dir.file("altered.demo");
        WriteTextFile(file, EncodeDemo(altered));
        Ran ran = Shell(verify + Quote(file));
        EXPECT_EQ(ran.status, 1) << ran.out;
        // "digest MISMATCH first at tick 70: ..." or "... at the end, tick 181: ..."
        size_t at = ran.out.find("digest MISMATCH ");
        ASSERT_NE(at, std::string::npos) << ran.out;
        size_t number = ran.out.find("tick ", at);
        ASSERT_NE(number, std::string::npos) << ran.out;
        // Skips the five characters of "tick "; atoi stops at the colon, so "tick 70: ..." gives
        // 70.
        int named = std::atoi(ran.out.c_str() + number + 5);
        // Tick t (from 0) is the (t + 1)-th tick run.
        EXPECT_GE(named, c.tick + 1) << ran.out;
        // Index 40 runs as tick 41, and with a checkpoint every N ticks one falls within 41 to 40
        // + N.
        EXPECT_LE(named, c.tick + static_cast<int>(kDemoCheckpointTicks)) << "caught at the next checkpoint: "
                                                                        << ran.out;
    }
}

TEST_F(DemoTools, RecordsEachWayAnAttemptEnds)
{
    WriteTextFile(dir.file("stay.txt"), "30 right\n");
    WriteTextFile(dir.file("up.txt"), "30 s\n");
    // Turning on the spot uses up its 30 ticks. On the second map, --level 1, down.txt walks away
    // from the portal for all 5 + 40 = 45 ticks, while walking backwards reaches it and wins.
    // Recording succeeds with status 0 in each case, even when the attempt just quits.
    struct Case {
        const char* script;
        const char* options;
        const char* outcome;
    } cases[] = {
        {"stay.txt", "", "quit after 30 ticks"},
        {"down.txt", "--level 1", "quit after 45 ticks"},
        {"up.txt", "--level 1", "game won after "},
    };
    for (const Case& c : cases) {
        std::string demo = dir.file(std::string(c.script) + ".demo");
        Ran recorded = Record(dir.file(c.script), demo, c.options);
        EXPECT_EQ(recorded.status, 0) << c.script << ": " << recorded.out;
        EXPECT_NE(recorded.out.find(c.outcome), std::string::npos) << c.script << ": " << recorded.out;
        Ran verified = Verify(Quote(demo));
        EXPECT_EQ(verified.status, 0) << c.script << ": " << verified.out;
        EXPECT_NE(verified.out.find(std::string(c.outcome)), std::string::npos) << verified.out;
    }
}

TEST(DemoScript, ReadsCountsKeysAndMouseAndRefusesTheRest)
{
    std::vector<DemoRun> runs;
    std::string error;
    // Comment lines, blank lines, leading spaces and trailing comments yield no runs of their own,
    // and a bare count is a run with no keys held.
    ASSERT_TRUE(ParseInputScript("# a comment\n\n3 w space\n 1 mouse=-12 right  # turn\n2\n", runs, error)) << error;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].count, 3u);
    EXPECT_EQ(runs[0].input.actions, ACTION_FORWARD | ACTION_FIRE);
    EXPECT_EQ(runs[1].input.actions, ACTION_TURN_RIGHT);
    EXPECT_EQ(runs[1].input.turn, -12);  // at sensitivity 0
    EXPECT_EQ(runs[2].input.actions, 0);

    // The limits are tested one past their end, 1000001 ticks and 100001 mickeys. error may be
    // just the start of the message, since only that many characters are compared.
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"w 3\n", "line 1: a tick count from 1 to 1000000 first, not 'w'"},
        {"1\n0 w\n", "line 2: a tick count from 1 to 1000000 first, not '0'"},
        {"1000001\n", "line 1: a tick count"},
        {"2 jump\n", "line 1: unknown key 'jump'"},
        {"2 mouse=x\n", "line 1: mouse= takes mickeys from -100000 to 100000, not 'mouse=x'"},
        {"2 mouse=100001\n", "line 1: mouse= takes"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ParseInputScript(c.script, runs, error)) << c.script;
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.script;
    }
}

TEST(DemoToolsUsage, RefuseWhatTheyDoNotKnow)
{
    // Status 2 stands for a command line that is refused, 1 for a well-formed one whose script
    // cannot be read, and 0 for help that was asked for.
    struct Case {
        std::string command;
        int status;
        const char* says;
    } cases[] = {
        {DEMOVERIFY_BIN, 2, "Usage: demoverify"},
        {std::string(DEMOVERIFY_BIN) + " --strict x.demo", 2, "unknown option '--strict'"},
        {std::string(DEMOVERIFY_BIN) + " --help", 0, "Usage: demoverify"},
        {std::string(DEMORECORD_BIN) + " only-one", 2, "Usage: demorecord"},
        {std::string(DEMORECORD_BIN) + " --seed x a b", 2, "--seed takes a number"},
        {std::string(DEMORECORD_BIN) + " /nonexistent/script out.demo", 1, "cannot read /nonexistent/script"},
    };
    for (const Case& c : cases) {
        Ran ran = Shell(c.command);
        EXPECT_EQ(ran.status, c.status) << c.command << ": " << ran.out;
        EXPECT_NE(ran.out.find(c.says), std::string::npos) << c.command << ": " << ran.out;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // SYSTEM_NONE needs no display, so the tests can run on a machine without one.
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    // Allegro starts out at 8 bits per pixel, and bitmaps made without an explicit depth take the
    // current one.
    set_color_depth(32);
    return RUN_ALL_TESTS();
}
