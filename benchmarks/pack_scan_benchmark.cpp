// The scan of the installed level packs the game makes at start-up for its
// Levels screen: none installed against 100, each a level list of its own.
#include <benchmark/benchmark.h>

#include <string>
#include <sys/stat.h>

#include "app/packs.h"
#include "fixtures.h"

namespace {

void InstallPacks(const TempDir& dir, int count)
{
    mkdir(dir.file("levels").c_str(), 0700);
    for (int i = 0; i < count; ++i) {
        std::string folder = dir.file("levels/pack" + std::to_string(i));
        mkdir(folder.c_str(), 0700);
        WriteTextFile(folder + "/level.txt",
                      "data/floor.bmp data/wall.bmp 2 data/chaser.txt data/shooter.txt data/burst.bmp "
                      "data/portal.txt data/virus.bmp data/pill.txt data/power.txt data/weakwall.bmp "
                      "data/shot.bmp one.bmp two.bmp three.bmp four.bmp five.bmp six.bmp seven.bmp eight.bmp\n");
    }
}

void FindInstalledPacks(benchmark::State& state)
{
    TempDir dir;
    InstallPacks(dir, static_cast<int>(state.range(0)));
    size_t found = 0;
    for (auto _ : state) {
        found = FindPacks({dir.file("levels")}).size();
        benchmark::DoNotOptimize(found);
    }
    if (found != static_cast<size_t>(state.range(0)))
        state.SkipWithError("not every pack was found");
}
BENCHMARK(FindInstalledPacks)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
