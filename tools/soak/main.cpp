// Soaks the rules of play: every map of a manifest played headless by
// random input for a long run of ticks (an hour of play by default). Portals
// and retries are taken as they come; a portal leads back to the map being
// soaked. The process's resident memory is sampled after the first minute
// of play and at the end of each map: it must stay flat.
//
//   soak [--root DIR] [--ticks N] [--maps K] [--seed S] [--growth PERCENT]
//
// DIR is where the game runs (it holds data/level.txt), N ticks per map
// (225000, one hour at 16 ms), the first K maps (all), seed S (1). Exits
// with 1 when a map's memory grew by more than PERCENT (5) between the two
// samples, 2 on bad arguments or data.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>

#include "base/error.h"
#include "platform/mapfiles.h"
#include "sim/headless.h"
#include "sim/input.h"
#include "sim/level.h"
#include "sim/rules.h"

namespace {

const long kTicksPerMinute = 60000 / rules::kTickMs;

long ResidentKb()
{
    long pages = 0, resident = 0;
    FILE* f = fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    fclose(f);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A player's hands: a random choice of keys held for a random while, the
// mouse moved a little every tick, the fire button now and then.
class RandomPlayer {
public:
    explicit RandomPlayer(unsigned seed) : random(seed) {}
    TickInput Next()
    {
        if (left-- <= 0) {
            held = static_cast<uint16_t>(random() & kAllActions);
            left = std::uniform_int_distribution<int>(5, 120)(random);
        }
        TickInput input;
        input.actions = held;
        input.turn = MouseTurn(0, std::uniform_int_distribution<int>(-12, 12)(random));
        return input;
    }

private:
    std::mt19937 random;
    uint16_t held = 0;
    int left = 0;
};

struct Report {
    long ticks = 0;
    int portals = 0;
    int retries = 0;
    long firstMinuteKb = 0;
    long endKb = 0;
    size_t mostObjects = 0;
};

// Past its portal the soak plays the same map again.
class SameMap : public Progression {
public:
    explicit SameMap(int index) : index_(index) {}
    bool MapFinished(Level& level) override { return level.EnterMap(index_ + 1); }

private:
    int index_;
};

Report Soak(const char* manifest, int index, long ticks, unsigned seed)
{
    Report report;
    Level level;
    LoadHeadless(level, manifest, SharedMapFiles());
    SameMap progression(index);
    level.EnterMap(index + 1);
    level.random.Seed(seed);
    RandomPlayer player(seed);
    for (long t = 0; t < ticks; ++t) {
        TickResult result = level.RunTick(player.Next(), progression);
        if (result == TickResult::MapFinished) {
            ++report.portals;
        } else if (result == TickResult::Retried) {
            ++report.retries;
        }
        if (level.objects.size() > report.mostObjects)
            report.mostObjects = level.objects.size();
        if (t + 1 == kTicksPerMinute)
            report.firstMinuteKb = ResidentKb();
        ++report.ticks;
    }
    report.endKb = ResidentKb();
    if (report.firstMinuteKb == 0)
        report.firstMinuteKb = report.endKb;
    return report;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* root = ".";
    long ticks = 225000;
    int maps = -1;
    unsigned seed = 1;
    double growth = 5.0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) {
            fprintf(stderr, "%s needs a value\n", argv[i]);
            return 2;
        }
        const char* value = argv[++i];
        if (arg == "--root")
            root = value;
        else if (arg == "--ticks")
            ticks = atol(value);
        else if (arg == "--maps")
            maps = atoi(value);
        else if (arg == "--seed")
            seed = static_cast<unsigned>(strtoul(value, nullptr, 10));
        else if (arg == "--growth")
            growth = atof(value);
        else {
            fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (ticks <= 0 || chdir(root) != 0) {
        fprintf(stderr, "cannot start in %s\n", root);
        return 2;
    }
    const char* manifest = "data/level.txt";
    int count;
    try {
        Level level;
        LoadHeadless(level, manifest, SharedMapFiles());
        count = static_cast<int>(level.maps.size());
    } catch (const GameError& error) {
        fprintf(stderr, "%s\n", error.text.c_str());
        return 2;
    }
    if (maps >= 0 && maps < count)
        count = maps;

#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed memory back in quarantine, so resident
    // memory says nothing about the game's own: it is shown, not judged.
    growth = 1e9;
    printf("built with AddressSanitizer: memory growth is not judged\n");
#endif
    printf("%-4s %9s %8s %8s %8s %14s %10s %8s %6s\n", "map", "ticks", "portals", "retries", "objects",
           "RSS 1 min (kB)", "RSS end", "growth", "secs");
    bool flat = true;
    for (int i = 0; i < count; ++i) {
        auto began = std::chrono::steady_clock::now();
        Report r;
        try {
            r = Soak(manifest, i, ticks, seed + static_cast<unsigned>(i));
        } catch (const GameError& error) {
            fprintf(stderr, "map %d: %s\n", i + 1, error.text.c_str());
            return 2;
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        double percent = 100.0 * (r.endKb - r.firstMinuteKb) / static_cast<double>(r.firstMinuteKb);
        bool ok = percent <= growth;
        flat = flat && ok;
        printf("%-4d %9ld %8d %8d %8zu %14ld %10ld %7.2f%% %6.1f%s\n", i + 1, r.ticks, r.portals, r.retries,
               r.mostObjects, r.firstMinuteKb, r.endKb, percent, seconds, ok ? "" : "  GREW");
        fflush(stdout);
    }
    return flat ? 0 : 1;
}
