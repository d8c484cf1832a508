/*
 * Turns the command line into a CommandLine that main acts on, or into an exit status when the
 * program should end at once. One pass goes through argv from left to right: the other options are
 * matched first, and whatever is left is looked up in a table of run modes that take a value.
 * Conflicts are found against what earlier arguments stored, so the unset defaults matter to the
 * checks. The first bad argument ends the pass.
 */
#include "app/cmdline.h"

#include <cstdlib>
#include <cstring>

#include "platform/display.h"

namespace {

const char* const kUsage =
    "Usage: virus [OPTION]\n"
    "Without an option the game starts as always.\n"
    "\n"
    "  --record FILE     play and record the run as a demo in FILE; with --map\n"
    "                    or --levels, the run on that map or pack\n"
    "  --playdemo FILE   play the demo back in the window at normal speed;\n"
    "                    Escape stops it\n"
    "  --timedemo FILE   play the demo back one frame per tick, as fast as\n"
    "                    possible, and print the frames per second\n"
    "  --map FILE        play the map image FILE at once, in English, without\n"
    "                    the menus or the saved level; reaching its portal ends\n"
    "                    the game with one line: the map, the ticks, the time\n"
    "  --levels DIR      play the level pack in DIR (a folder holding a\n"
    "                    level.txt, or that file) from its first map, in\n"
    "                    English, without the menus or any saved progress;\n"
    "                    its last portal ends the game with one line\n"
    "  --fullscreen      fill the screen, at the desktop's size\n"
    "  --window          show the game in a window (800x600 unless --scale)\n"
    "  --scale N         show the game in a window N times 800x600 (1 to 16)\n"
    "  --widescreen      show the world across a window wider than 4:3\n"
    "  --no-widescreen   keep the world in the 4:3 picture, bars beside it\n"
    "  --no-pacing       draw frames as fast as possible, not once per tick\n"
    "  --levelstat FILE  write a line to FILE for each map finished: the map,\n"
    "                    its ticks and time, the retries, the souls calmed\n"
    "  --interpolate     draw frames between ticks, the camera and the moving\n"
    "                    things placed by the time since the last tick\n"
    "  --no-interpolate  draw one frame per tick\n"
    "  --frame-rate N    with frames between ticks, N frames a second (10 to\n"
    "                    1000); 0 for as often as the screen's refresh lets them\n"
    "  --version         show the game's name and version\n"
    "  --help            show this text\n"
    "\n"
    "Alt+Enter switches between fullscreen and the window while playing.\n"
    "The display chosen is remembered for the next time. Playing a demo back\n"
    "changes nothing else in virus.cfg.\n";

struct ModeOption {
    const char* name;
    RunMode mode;
};

// Looked up only after the other options have failed to match, so a name missing here is reported
// as unknown. An entry's option takes the next argument as its value.
const ModeOption kModes[] = {
    {"--record", RunMode::Record},
    {"--playdemo", RunMode::PlayDemo},
    {"--timedemo", RunMode::TimeDemo},
    {"--map", RunMode::PlayMap},
    {"--levels", RunMode::PlayPack},
};

int Refuse(FILE* err, const std::string& reason)
{
    fprintf(err, "virus: %s\n%s", reason.c_str(), kUsage);
    return 2;
}

}  // namespace

const char* UsageText()
{
    return kUsage;
}

const char* VersionText()
{
    return "The Virus " VIRUS_VERSION;
}

int ParseCommandLine(int argc, const char* const* argv, CommandLine& options, FILE* out, FILE* err)
{
    // Starts from the defaults, whatever the caller left in there, since the conflict checks below
    // depend on them.
    options = CommandLine();
    bool modeSet = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Takes effect where it stands: "--help --bogus" prints the usage and returns 0, while
        // "--bogus --help" is refused with 2.
        if (std::strcmp(arg, "--help") == 0) {
            fputs(kUsage, out);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            fprintf(out, "%s\n", VersionText());
            return 0;
        }
        if (std::strcmp(arg, "--fullscreen") == 0 || std::strcmp(arg, "--window") == 0) {
            int fullscreen = arg[2] == 'f';
            // An unset -1 equals neither 0 nor 1, so it never clashes, and repeating the same
            // option is accepted. After --window, --fullscreen compares the stored 0 with 1 - 1
            // and is refused.
            if (options.fullscreen == 1 - fullscreen || (fullscreen && options.scale > 0))
                return Refuse(err, "only one of --fullscreen and --window or --scale at a time");
            options.fullscreen = fullscreen;
            continue;
        }
        if (std::strcmp(arg, "--widescreen") == 0 || std::strcmp(arg, "--no-widescreen") == 0) {
            int widescreen = arg[2] == 'w';
            if (options.widescreen == 1 - widescreen)
                return Refuse(err, "only one of --widescreen and --no-widescreen at a time");
            options.widescreen = widescreen;
            continue;
        }
        if (std::strcmp(arg, "--interpolate") == 0 || std::strcmp(arg, "--no-interpolate") == 0) {
            int interpolate = arg[2] == 'i';
            if (options.interpolate == 1 - interpolate)
                return Refuse(err, "only one of --interpolate and --no-interpolate at a time");
            options.interpolate = interpolate;
            continue;
        }
        if (std::strcmp(arg, "--frame-rate") == 0) {
            char* end = nullptr;
            long rate = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : -1;
            // The test for a missing argument must come first, since end is still null then. Text
            // without digits leaves end at its start, "60x" leaves it at the x, and a number too
            // big for long is clamped by strtol and fails the range. 0 skips the range because it
            // stands for the screen's own rate.
            if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' ||
                (rate != 0 && (rate < kLowestFrameRate || rate > kHighestFrameRate)))
                return Refuse(err, "--frame-rate needs 0 or a whole number from " + std::to_string(kLowestFrameRate) +
                                       " to " + std::to_string(kHighestFrameRate));
            options.frameRate = static_cast<int>(rate);
            ++i;
            continue;
        }
        if (std::strcmp(arg, "--no-pacing") == 0) {
            options.noPacing = true;
            continue;
        }
        if (std::strcmp(arg, "--levelstat") == 0) {
            // An empty name is refused because an empty levelStat means that the option was not
            // given.
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
                return Refuse(err, "--levelstat needs a FILE");
            options.levelStat = argv[++i];
            continue;
        }
        if (std::strcmp(arg, "--scale") == 0) {
            char* end = nullptr;
            long scale = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
            if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' || scale < 1 || scale > kMaxScale)
                return Refuse(err, "--scale needs a whole number from 1 to " + std::to_string(kMaxScale));
            if (options.fullscreen == 1)
                return Refuse(err, "only one of --fullscreen and --window or --scale at a time");
            options.scale = static_cast<int>(scale);
            // --window may stand beside --scale, and --scale alone also means a window: the 0
            // overrides a remembered fullscreen and makes a later --fullscreen clash.
            options.fullscreen = 0;
            ++i;
            continue;
        }
        const ModeOption* found = nullptr;
        for (const ModeOption& m : kModes) {
            if (std::strcmp(arg, m.name) == 0)
                found = &m;
        }
        if (!found)
            return Refuse(err, std::string("unknown option '") + arg + "'");
        // A map or a pack played alone may be recorded too.
        const bool alone = found->mode == RunMode::PlayMap || found->mode == RunMode::PlayPack;
        const bool record = found->mode == RunMode::Record;
        const bool playsAlone = options.mode == RunMode::PlayMap || options.mode == RunMode::PlayPack;
        // A second mode passes in two cases: --record joining a map or pack that has no recording
        // yet, or a map or pack following --record. "--map a --record b --record c" fails because
        // record is already filled, and "--record a --map b --levels c" because the mode is no
        // longer Record.
        if (modeSet && !(record && options.record.empty() && playsAlone) && !(alone && options.mode == RunMode::Record))
            return Refuse(err, std::string("only one of --record, --playdemo, --timedemo, --map and --levels at a "
                                           "time, or --record with --map or --levels"));
        if (i + 1 >= argc || argv[i + 1][0] == '\0')
            return Refuse(err, std::string(arg) + " needs a FILE");
        const std::string value = argv[++i];
        if (record)
            options.record = value;
        // --record sets the mode only when it comes first, and a later --map or --levels replaces
        // mode and file. "--record a --map b" and "--map b --record a" both end as PlayMap with
        // file b and record a.
        if (!record || !modeSet) {
            options.mode = found->mode;
            options.file = value;
        }
        modeSet = true;
    }
    return -1;
}
