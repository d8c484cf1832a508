#include "app/cmdline.h"

#include <cstring>

namespace {

const char* const kUsage =
    "Usage: virus [OPTION]\n"
    "Without an option the game starts as always.\n"
    "\n"
    "  --record FILE     play and record the run as a demo in FILE\n"
    "  --playdemo FILE   play the demo back in the window at normal speed;\n"
    "                    Escape stops it\n"
    "  --timedemo FILE   play the demo back one frame per tick, as fast as\n"
    "                    possible, and print the frames per second\n"
    "  --version         show the game's name and version\n"
    "  --help            show this text\n"
    "\n"
    "Playing a demo back changes nothing in virus.cfg.\n";

struct ModeOption {
    const char* name;
    RunMode mode;
};

const ModeOption kModes[] = {
    {"--record", RunMode::Record},
    {"--playdemo", RunMode::PlayDemo},
    {"--timedemo", RunMode::TimeDemo},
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
    options = CommandLine();
    bool modeSet = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0) {
            fputs(kUsage, out);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            fprintf(out, "%s\n", VersionText());
            return 0;
        }
        const ModeOption* found = nullptr;
        for (const ModeOption& m : kModes) {
            if (std::strcmp(arg, m.name) == 0)
                found = &m;
        }
        if (!found)
            return Refuse(err, std::string("unknown option '") + arg + "'");
        if (modeSet)
            return Refuse(err, std::string("only one of --record, --playdemo and --timedemo at a time"));
        if (i + 1 >= argc || argv[i + 1][0] == '\0')
            return Refuse(err, std::string(arg) + " needs a FILE");
        options.mode = found->mode;
        options.file = argv[++i];
        modeSet = true;
    }
    return -1;
}
