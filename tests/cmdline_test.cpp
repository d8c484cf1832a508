// The game's command line: the modes, --help, and what is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/cmdline.h"

namespace {

// The stream has just been written to, so rewind is needed twice over: to get back to the start,
// and because C asks for a repositioning between writing and reading the same stream.
std::string Contents(FILE* file)
{
    std::string text;
    rewind(file);
    // An int, not a char, so that a byte of 0xFF is not taken for EOF.
    int c;
    while ((c = fgetc(file)) != EOF)
        text.push_back(static_cast<char>(c));
    return text;
}

// What the parser made of the options, and what it printed.
struct Parsed {
    // In the tables below -1 means the game goes on to run, 0 that help or the version was
    // printed, and 2 that the command line was refused.
    int status;
    CommandLine options;
    std::string out, err;
};

// Runs the parser as main would, with temporary files in place of stdout and stderr so that both
// texts can be read back. The arguments are passed on without the program name, which is put in
// front here.
Parsed Parse(const std::vector<const char*>& args)
{
    std::vector<const char*> argv = {"virus"};
    argv.insert(argv.end(), args.begin(), args.end());
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    Parsed parsed;
    // The array has no null pointer after the last argument, unlike main's argv, so the parser has
    // to stop by the count.
    parsed.status = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), parsed.options, out, err);
    parsed.out = Contents(out);
    parsed.err = Contents(err);
    // A tmpfile is deleted when closed, so its text has to be copied out first.
    fclose(out);
    fclose(err);
    return parsed;
}

// The arguments as typed, to name a case when it fails.
std::string Joined(const std::vector<const char*>& args)
{
    // Each argument is quoted, so spaces and empty arguments stay visible: "--playdemo" with an
    // empty name reads virus '--playdemo' ''.
    std::string line = "virus";
    for (const char* arg : args)
        line += std::string(" '") + arg + "'";
    return line;
}

// Besides the plain modes, the rows fix some finer rules: an option's value is taken as it stands,
// so "--timedemo --help" plays a demo named --help; help ends the parsing before a later unknown
// option is seen; and --version wins over a --record given before it.
TEST(CommandLine, ModesHelpAndRefusals)
{
    // Shared by the rows that combine modes, so a change of the message is made in one place.
    const char* const kOnlyOne =
        "virus: only one of --record, --playdemo, --timedemo, --map and --levels at a time, or --record with --map "
        "or --levels";
    struct Case {
        std::vector<const char*> args;
        int status;
        // Compared only when the status is -1; in the other rows Play merely fills the place.
        RunMode mode;
        // The file of the mode itself. With --record alone it is the demo, but with --map or
        // --levels it is the map or pack, and the demo is found only in record.
        const char* file;
        const char* out;  // start of stdout, or "" for none
        const char* err;  // first line of stderr, or "" for none
        bool version = false;  // stdout is the version line, not the usage
        // This and version have defaults, so rows that need neither can end after err.
        const char* record = "";  // the demo --record names
    } cases[] = {
        {{}, -1, RunMode::Play, "", "", ""},
        {{"--record", "run.demo"}, -1, RunMode::Record, "run.demo", "", "", false, "run.demo"},
        {{"--playdemo", "a b.demo"}, -1, RunMode::PlayDemo, "a b.demo", "", ""},
        {{"--timedemo", "--help"}, -1, RunMode::TimeDemo, "--help", "", ""},
        {{"--help"}, 0, RunMode::Play, "", "Usage: virus [OPTION]", ""},
        {{"--help", "--bogus"}, 0, RunMode::Play, "", "Usage: virus [OPTION]", ""},
        {{"--version"}, 0, RunMode::Play, "", "The Virus ", "", true},
        {{"--record", "run.demo", "--version"}, 0, RunMode::Play, "", "The Virus ", "", true},
        {{"--bogus"}, 2, RunMode::Play, "", "", "virus: unknown option '--bogus'"},
        {{"run.demo"}, 2, RunMode::Play, "", "", "virus: unknown option 'run.demo'"},
        {{"--record"}, 2, RunMode::Play, "", "", "virus: --record needs a FILE"},
        {{"--playdemo", ""}, 2, RunMode::Play, "", "", "virus: --playdemo needs a FILE"},
        {{"--record", "a", "--timedemo", "b"}, 2, RunMode::Play, "", "",
         kOnlyOne},
        {{"--map", "mine.bmp", "--window"}, -1, RunMode::PlayMap, "mine.bmp", "", ""},
        {{"--map"}, 2, RunMode::Play, "", "", "virus: --map needs a FILE"},
        {{"--levels", "packs/mine"}, -1, RunMode::PlayPack, "packs/mine", "", ""},
        {{"--levels", "mine", "--map", "a.bmp"}, 2, RunMode::Play, "", "",
         kOnlyOne},
        // A map or a pack played alone may be recorded, either way round, once.
        {{"--map", "a.bmp", "--record", "b"}, -1, RunMode::PlayMap, "a.bmp", "", "", false, "b"},
        {{"--record", "b", "--levels", "p"}, -1, RunMode::PlayPack, "p", "", "", false, "b"},
        {{"--record", "b", "--levels", "p", "--record", "c"}, 2, RunMode::Play, "", "", kOnlyOne},
        {{"--map", "a", "--levels", "p"}, 2, RunMode::Play, "", "", kOnlyOne},
        {{"--record", "b", "--playdemo", "c"}, 2, RunMode::Play, "", "", kOnlyOne},
    };
    for (const Case& c : cases) {
        // Names the command line in every failure below, since the rows themselves have no names.
        SCOPED_TRACE(Joined(c.args));
        Parsed parsed = Parse(c.args);
        const int status = parsed.status;
        const CommandLine& options = parsed.options;
        const std::string &said = parsed.out, &complained = parsed.err;
        EXPECT_EQ(status, c.status);
        // After help or a refusal the options are not looked at, so the parser is free to leave
        // them half filled.
        if (status == -1) {
            EXPECT_EQ(options.mode, c.mode);
            EXPECT_EQ(options.file, c.file);
            EXPECT_EQ(options.record, c.record);
        }
        // Compares only as much as the row gives, so "Usage: virus [OPTION]" stands for the whole
        // usage text here.
        EXPECT_EQ(said.substr(0, std::string(c.out).size()), c.out);
        // An empty expectation matches any text in the prefix check above, so silence has to be
        // checked separately.
        EXPECT_EQ(said.empty(), *c.out == '\0');
        // Takes the text up to the first line break. When nothing was printed, find gives npos and
        // substr returns the empty string, which matches a row with "".
        EXPECT_EQ(complained.substr(0, complained.find('\n')), c.err);
        // Refusals show the usage after the reason; help shows it alone.
        if (status == 2) {
            // Everything after the first line break must be the usage and nothing more, so a
            // second complaint would fail here.
            EXPECT_EQ(complained.substr(complained.find('\n') + 1), UsageText());
        }
        if (status == 0) {
            // The version as the build names it, a non-empty one.
            static_assert(sizeof(VIRUS_VERSION) > 1, "the build gives no version");
            // The full text this time, which also catches anything printed after the usage or the
            // version line.
            EXPECT_EQ(said, c.version ? std::string("The Virus " VIRUS_VERSION "\n") : UsageText());
        }
    }
}

// How the game is shown: each option alone, with the others, and what
// cannot go together.
TEST(CommandLine, DisplayOptions)
{
    // The same layout in each table: arguments, status, expected options, first line of stderr.
    // Rows with status 2 hold zeros that are not compared.
    struct Case {
        std::vector<const char*> args;
        int status;
        // -1 means the option was not given, which differs from 0, an explicit no. --scale also
        // sets fullscreen to 0, as a scale implies a window; this is why it clashes with
        // --fullscreen in either order but goes with --window.
        int fullscreen, scale, widescreen;
        // A plain flag with no opposite option, so it needs no third value for "not given".
        bool noPacing;
        const char* err;
    } cases[] = {
        {{}, -1, -1, -1, -1, false, ""},
        {{"--fullscreen"}, -1, 1, -1, -1, false, ""},
        {{"--window"}, -1, 0, -1, -1, false, ""},
        {{"--scale", "3"}, -1, 0, 3, -1, false, ""},
        {{"--window", "--scale", "2", "--no-pacing"}, -1, 0, 2, -1, true, ""},
        {{"--no-pacing", "--timedemo", "a.demo", "--fullscreen"}, -1, 1, -1, -1, true, ""},
        {{"--fullscreen", "--window"}, 2, 0, 0, -1, false, "virus: only one of --fullscreen and --window or --scale at a time"},
        {{"--scale", "2", "--fullscreen"}, 2, 0, 0, -1, false, "virus: only one of --fullscreen and --window or --scale at a time"},
        {{"--fullscreen", "--scale", "2"}, 2, 0, 0, -1, false, "virus: only one of --fullscreen and --window or --scale at a time"},
        {{"--scale"}, 2, 0, 0, -1, false, "virus: --scale needs a whole number from 1 to 16"},
        {{"--scale", "0"}, 2, 0, 0, -1, false, "virus: --scale needs a whole number from 1 to 16"},
        {{"--scale", "17"}, 2, 0, 0, -1, false, "virus: --scale needs a whole number from 1 to 16"},
        {{"--scale", "2x"}, 2, 0, 0, -1, false, "virus: --scale needs a whole number from 1 to 16"},
        {{"--widescreen"}, -1, -1, -1, 1, false, ""},
        {{"--fullscreen", "--no-widescreen"}, -1, 1, -1, 0, false, ""},
        {{"--widescreen", "--scale", "2", "--widescreen"}, -1, 0, 2, 1, false, ""},
        {{"--widescreen", "--no-widescreen"}, 2, 0, 0, 0, false, "virus: only one of --widescreen and --no-widescreen at a time"},
        {{"--no-widescreen", "--window", "--widescreen"}, 2, 0, 0, 0, false, "virus: only one of --widescreen and --no-widescreen at a time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        Parsed parsed = Parse(c.args);
        EXPECT_EQ(parsed.status, c.status);
        // The options count only when the game would run.
        if (parsed.status == -1) {
            EXPECT_EQ(parsed.options.fullscreen, c.fullscreen);
            EXPECT_EQ(parsed.options.scale, c.scale);
            EXPECT_EQ(parsed.options.widescreen, c.widescreen);
            EXPECT_EQ(parsed.options.noPacing, c.noPacing);
        }
        // Only the first line is compared; the usage after a refusal is checked in the test of the
        // modes. For accepted rows this also asks that stderr is empty or starts with an empty
        // line.
        EXPECT_EQ(parsed.err.substr(0, parsed.err.find('\n')), c.err);
    }
}

// Frames between ticks and their rate.
TEST(CommandLine, FrameOptions)
{
    // The accepted rates have a gap: 0 is allowed, 1 to 9 are not. The rows try both sides of each
    // limit, 9 and 10, 1000 and 1001.
    const char* const kRateError = "virus: --frame-rate needs 0 or a whole number from 10 to 1000";
    struct Case {
        std::vector<const char*> args;
        int status;
        // Both are -1 when not given. The two are independent: a rate alone leaves interpolate at
        // -1 and does not switch it on. Repeating --interpolate is accepted; only its opposite
        // clashes.
        int interpolate, frameRate;
        const char* err;
    } cases[] = {
        {{}, -1, -1, -1, ""},
        {{"--interpolate"}, -1, 1, -1, ""},
        {{"--no-interpolate"}, -1, 0, -1, ""},
        {{"--interpolate", "--frame-rate", "144"}, -1, 1, 144, ""},
        {{"--frame-rate", "0", "--interpolate"}, -1, 1, 0, ""},
        {{"--frame-rate", "10"}, -1, -1, 10, ""},
        {{"--frame-rate", "1000", "--playdemo", "a.demo"}, -1, -1, 1000, ""},
        {{"--interpolate", "--interpolate"}, -1, 1, -1, ""},
        {{"--interpolate", "--no-interpolate"}, 2, 0, 0, "virus: only one of --interpolate and --no-interpolate at a time"},
        {{"--frame-rate"}, 2, 0, 0, kRateError},
        {{"--frame-rate", "9"}, 2, 0, 0, kRateError},
        {{"--frame-rate", "1001"}, 2, 0, 0, kRateError},
        {{"--frame-rate", "-5"}, 2, 0, 0, kRateError},
        {{"--frame-rate", "60fps"}, 2, 0, 0, kRateError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        Parsed parsed = Parse(c.args);
        EXPECT_EQ(parsed.status, c.status);
        // The zeros in the refused rows are placeholders, so they must not be compared.
        if (parsed.status == -1) {
            EXPECT_EQ(parsed.options.interpolate, c.interpolate);
            EXPECT_EQ(parsed.options.frameRate, c.frameRate);
        }
        EXPECT_EQ(parsed.err.substr(0, parsed.err.find('\n')), c.err);
    }
}

}  // namespace

namespace {

// --levelstat takes a file beside any mode, and refuses to go without one.
TEST(CommandLine, LevelStat)
{
    // The mode beside --levelstat is not compared here; the row with --record shows only that the
    // two are accepted together.
    struct Case {
        std::vector<const char*> args;
        int status;
        // Empty when the option is not given. An empty name on the command line is refused, so the
        // empty string can stand for "no file".
        const char* levelStat;
        const char* err;
    } cases[] = {
        {{}, -1, "", ""},
        {{"--levelstat", "stats.txt"}, -1, "stats.txt", ""},
        {{"--record", "a.demo", "--levelstat", "s"}, -1, "s", ""},
        {{"--levelstat"}, 2, "", "virus: --levelstat needs a FILE"},
        {{"--levelstat", ""}, 2, "", "virus: --levelstat needs a FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        Parsed parsed = Parse(c.args);
        EXPECT_EQ(parsed.status, c.status);
        // Only an accepted command line has a file name worth comparing.
        if (parsed.status == -1) {
            EXPECT_EQ(parsed.options.levelStat, c.levelStat);
        }
        EXPECT_EQ(parsed.err.substr(0, parsed.err.find('\n')), c.err);
    }
}

}  // namespace
