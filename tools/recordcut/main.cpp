// recordcut: cuts the saving of a best run at every point, the way a power
// cut or kill -9 would, and checks what a player finds afterwards.
//
//   recordcut [--trials N] [--folder DIR]
//
// Each trial starts from a record and its demo (the old best), then a child
// process saves a faster one (SaveRecord, as the game does) and is killed
// with SIGKILL: first at each step of the save in turn (before the demo is
// written, between the demo and the record, after the record, before the
// old demo goes), then after a delay spread evenly over twice the time a
// whole save takes, so that the kill also lands inside the writes, the
// flushes and the renames. After each kill the folder must hold either the
// old record with its old demo or the new record with its new demo, each
// whole: a record that reads, naming a demo that is there and reads back
// as the demo that was saved with it. Prints the counts; exits with 1 if
// any trial found anything else.
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/records.h"
#include "demo/demo.h"
#include "sim/input.h"

namespace {

// A demo of some size, so that its write takes a while to cut into.
std::string DemoBytes(int runs, int salt)
{
    Demo demo;
    // The first version: no checkpoints to keep in step with the ticks.
    demo.version = kDemoFirstVersion;
    demo.maps = {"data/map01.bmp"};
    for (int i = 0; i < runs; ++i) {
        DemoRun run;
        run.input.actions = static_cast<uint16_t>((i + salt) % 64 & ~ACTION_FIRE);
        run.input.turn = (i * 7 + salt) % 200 - 100;
        run.count = 1 + i % 3;
        demo.runs.push_back(run);
        demo.tickCount += run.count;
    }
    demo.finished = true;
    demo.outcome = DEMO_MAP_FINISHED;
    return EncodeDemo(demo);
}

std::string ReadAll(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char chunk[65536];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            text.append(chunk, got);
        std::fclose(f);
    }
    return text;
}

void Empty(const std::string& folder)
{
    std::string command = "rm -rf '" + folder + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "recordcut: could not empty %s\n", folder.c_str());
}

MapRecord Record(long ticks)
{
    MapRecord r;
    r.map = "data/map01.bmp";
    r.contents = "0123456789abcdef";
    r.ticks = ticks;
    r.date = "2027-01-03";
    r.demo = "map01-" + std::to_string(ticks) + ".demo";
    return r;
}

enum Found { OLD, NEW, DAMAGED };

// What a player finds: the record and its demo, checked against the two
// that may be there.
Found Look(const std::string& folder, const std::string& oldDemo, const std::string& newDemo, std::string& what)
{
    MapRecord r;
    std::string why;
    if (!ReadRecord(folder, "data/map01.bmp", "0123456789abcdef", r, why)) {
        what = "no record stands: " + why;
        return DAMAGED;
    }
    const std::string bytes = ReadAll(folder + "/" + r.demo);
    Demo demo;
    std::string error;
    if (!ParseDemo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), demo, error)) {
        what = "the record's demo does not read: " + error;
        return DAMAGED;
    }
    if (r.ticks == 500 && bytes == oldDemo)
        return OLD;
    if (r.ticks == 400 && bytes == newDemo)
        return NEW;
    what = "the record (" + std::to_string(r.ticks) + " ticks) and its demo do not belong together";
    return DAMAGED;
}

}  // namespace

int main(int argc, char** argv)
{
    int trials = 1000;
    std::string folder = "/tmp/recordcut-" + std::to_string(getpid());
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trials") == 0 && i + 1 < argc)
            trials = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc)
            folder = argv[++i];
        else {
            std::fprintf(stderr, "usage: recordcut [--trials N] [--folder DIR]\n");
            return 2;
        }
    }
    const std::string oldDemo = DemoBytes(20000, 1);
    const std::string newDemo = DemoBytes(20000, 2);
    auto fresh = [&] {
        Empty(folder);
        std::string failed = SaveRecord(folder, Record(500), oldDemo);
        if (!failed.empty()) {
            std::fprintf(stderr, "recordcut: %s\n", failed.c_str());
            std::exit(2);
        }
    };
    // How long a whole save takes here.
    fresh();
    const auto began = std::chrono::steady_clock::now();
    SaveRecord(folder, Record(400), newDemo);
    const auto whole = std::chrono::steady_clock::now() - began;
    const long wholeUs = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();

    int bad = 0;
    // One save, cut at `step` (-1: not by a step) or after `delayUs` (-1:
    // not by time); returns what was found, and whether the kill came
    // before the save ended.
    auto trial = [&](int step, long delayUs, bool& cut) {
        fresh();
        pid_t child = fork();
        if (child < 0) {
            std::perror("recordcut: fork");
            std::exit(2);
        }
        if (child == 0) {
            SaveRecord(folder, Record(400), newDemo, [step](int at) {
                if (at == step)
                    raise(SIGKILL);
            });
            _exit(0);
        }
        if (delayUs >= 0) {
            usleep(static_cast<useconds_t>(delayUs));
            kill(child, SIGKILL);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        cut = WIFSIGNALED(status);
        std::string what;
        Found found = Look(folder, oldDemo, newDemo, what);
        if (found == DAMAGED) {
            if (++bad <= 5)
                std::printf("DAMAGED (step %d, delay %ld us): %s\n", step, delayUs, what.c_str());
        }
        return found;
    };
    const char* const names[3] = {"the old record and demo", "the new record and demo", "DAMAGED"};
    std::printf("a whole save (the record and a demo of %zu bytes) took %ld us here\n", newDemo.size(), wholeUs);
    for (int step = 0; step < kSaveSteps; ++step) {
        bool cut = false;
        Found found = trial(step, -1, cut);
        std::printf("killed before step %d of the save: %s\n", step, names[found]);
    }
    int counts[2][3] = {};  // [cut][found]
    for (int i = 0; i < trials; ++i) {
        bool cut = false;
        Found found = trial(-1, wholeUs * 2 * i / (trials > 1 ? trials - 1 : 1), cut);
        ++counts[cut][found];
    }
    Empty(folder);
    std::printf("%d kills at even delays from 0 to %ld us: %d cut the save (old %d, new %d, damaged %d), "
                "%d came after it (new %d, damaged %d)\n",
                trials, wholeUs * 2, counts[1][0] + counts[1][1] + counts[1][2], counts[1][0], counts[1][1],
                counts[1][2], counts[0][0] + counts[0][1] + counts[0][2], counts[0][1], counts[0][2] + counts[0][0]);
    return bad ? 1 : 0;
}
