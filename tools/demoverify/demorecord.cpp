// demorecord [--manifest FILE] [--level N] [--sensitivity N] [--seed N] SCRIPT OUT
// demorecord [--manifest FILE] --again OLD OUT
// Records a demo without a window from a script of inputs (see verify.h),
// e.g. to make a proof that a map can be finished; or records an older
// demo's run again in the current version of the format.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "verify.h"

namespace {
const char* const kUsage =
    "Usage: demorecord [--manifest FILE] [--level N] [--sensitivity N] [--seed N] SCRIPT OUT\n"
    "       demorecord [--manifest FILE] --again OLD OUT\n"
    "Plays SCRIPT headless from the saved level N (default 0) and records the\n"
    "demo in OUT, up to the end of the attempt or of the script. Each script\n"
    "line is a tick count and what is held in those ticks:\n"
    "  60 w space          right left w up s down a d space fire, mouse=N\n"
    "With --again it checks the demo OLD and records its run again in OUT in\n"
    "the current version, with checkpoints.\n";

// Takes a decimal number only when it fills the whole text: "12x" fails because end stops at the
// x. The upper bound is the largest unsigned 32-bit value, so a seed can use that whole range.
bool Number(const char* text, long& value)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale value would
    // reject a good number.
    errno = 0;
    value = std::strtol(text, &end, 10);
    // The *text test refuses an empty string, where end also points at the terminator and would
    // look like a full parse.
    return *text && *end == '\0' && errno == 0 && value >= -2147483647L && value <= 4294967295L;
}
}  // namespace

int main(int argc, char** argv)
{
    RecordOptions options;
    std::vector<std::string> files;
    bool again = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        long value = 0;
        if (arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        // An option that needs a value but comes last fails the i + 1 test and falls through to
        // the unknown option message.
        if (arg == "--manifest" && i + 1 < argc) {
            options.manifest = argv[++i];
        } else if (arg == "--again") {
            again = true;
        } else if ((arg == "--level" || arg == "--sensitivity" || arg == "--seed") && i + 1 < argc) {
            // The next argument is taken as the value whatever it starts with, so a negative
            // number isn't mistaken for an option.
            if (!Number(argv[++i], value)) {
                std::cerr << "demorecord: " << arg << " takes a number\n";
                return 2;
            }
            if (arg == "--level")
                options.level = static_cast<int>(value);
            else if (arg == "--sensitivity")
                options.sensitivity = static_cast<int>(value);
            else
                options.seed = static_cast<unsigned>(value);
        } else if (arg[0] == '-') {
            std::cerr << "demorecord: unknown option '" << arg << "'\n" << kUsage;
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        std::cerr << kUsage;
        return 2;
    }
    // RecordAgain compares only the outcome and the tick count with the old file, so the full
    // check, digest included, has to pass first. The level, sensitivity and seed options play no
    // part here.
    if (again) {
        if (!VerifyDemoFile(files[0], options.manifest, std::cout))
            return 1;
        return RecordAgain(files[0], options.manifest, files[1], std::cout) ? 0 : 1;
    }
    std::ifstream in(files[0]);
    if (!in) {
        std::cerr << "demorecord: cannot read " << files[0] << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<DemoRun> script;
    std::string error;
    if (!ParseInputScript(text.str(), script, error)) {
        std::cerr << "demorecord: " << files[0] << ", " << error << "\n";
        return 1;
    }
    return RecordScript(script, options, files[1], std::cout) ? 0 : 1;
}
