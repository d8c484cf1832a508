// How long one logic tick (virus, objects with their contacts, player)
// takes: on the largest campaign map, and on generated stress maps whose
// size and crowd grow, so that the figures show how the cost scales. The
// game gives a tick 16 ms and runs up to 11 of them before a frame.
//
//   build/benchmarks/tick_benchmark --benchmark_min_time=1
//
// Under load, read the CPU column: it counts only this process's time.
#include <allegro.h>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "../tests/support/plain_loops.h"
#include "../tests/support/play_rig.h"
#include "../tests/support/stress_map.h"
#include "sim/level.h"

namespace {

const char* const kBiggestMap = SOURCE_DIR "/data/map12.bmp";

void PlayMap(benchmark::State& state, bool plainLoops)
{
    PlayRig rig;
    Level level;
    EquipLevel(level);
    ScopedPlainLoops scans(level, plainLoops);
    level.maps = {kBiggestMap};
    level.NextMap();
    level.random.Seed(1);
    // Fire all the time so bursts, hits and broken walls are part of it.
    rig.Hold(KEY_SPACE);
    Progression progression;
    for (auto _ : state) {
        level.RunTick(rig.Input(), progression);
    }
    state.counters["objects"] = static_cast<double>(level.objects.size());
}
void PlayTicks(benchmark::State& state)
{
    PlayMap(state, false);
}
BENCHMARK(PlayTicks);
void PlayTicksPlainLoops(benchmark::State& state)
{
    PlayMap(state, true);
}
BENCHMARK(PlayTicksPlainLoops);

// The stress world is put back to its first state every kWindow ticks,
// outside the timing, so a figure is the mean over the same ticks however
// many iterations the library chooses.
const int kWindow = 256;
const unsigned kRandSeed = 7;

class StressWorld {
public:
    StressWorld(const StressSpec& spec, bool plainLoops) : map_(GenerateStressMap(spec)), file_(map_)
    {
        EquipLevel(level);
        if (plainLoops)
            level.oracle = &plainLoops_;
        Reset();
    }

    void Reset()
    {
        LoadStressLevel(level, file_.path(), map_);
        level.random.Seed(kRandSeed);
        level.timeToBullet = 0;
        ticks_ = 0;
    }

    // The player fires all the time and turns, walking forward every other
    // half-second, so bursts fly every way and the view sweeps the map.
    TickInput NextInput()
    {
        TickInput input;
        input.actions = ACTION_FIRE | ACTION_TURN_RIGHT;
        if ((ticks_ / 32) % 2 == 0)
            input.actions |= ACTION_FORWARD;
        return input;
    }

    void Run(benchmark::State& state)
    {
        double objects = 0;
        long ticks = 0;
        for (auto _ : state) {
            if (ticks_ == kWindow) {
                state.PauseTiming();
                Reset();
                state.ResumeTiming();
            }
            level.RunTick(NextInput(), progression_);
            ++ticks_;
            objects += static_cast<double>(level.objects.size());
            ++ticks;
        }
        state.counters["objects"] = ticks ? objects / ticks : 0;
    }

    PlayRig rig;  // silences the effects
    Level level;

private:
    PlainLoops plainLoops_;
    StressMap map_;
    StressMapFile file_;
    Progression progression_;
    int ticks_ = 0;
};

// The map size grows at a fixed density: 300 souls and 50 bullets per
// 128 x 128 tiles.
void Tiles(benchmark::State& state, bool plainLoops)
{
    int side = static_cast<int>(state.range(0));
    StressWorld world(StressSpecForSize(side, side), plainLoops);
    world.Run(state);
    state.counters["tiles"] = side * side;
}

// The crowd grows on a map of fixed size (128 x 128).
void Souls(benchmark::State& state, bool plainLoops)
{
    StressSpec spec = StressSpecForSize(128, 128);
    spec.souls = static_cast<int>(state.range(0));
    StressWorld world(spec, plainLoops);
    world.Run(state);
    state.counters["souls"] = static_cast<double>(spec.souls);
}

// The tick as the game runs it...
void StressTicks(benchmark::State& state)
{
    Tiles(state, false);
}
BENCHMARK(StressTicks)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);
void StressSouls(benchmark::State& state)
{
    Souls(state, false);
}
BENCHMARK(StressSouls)->Arg(75)->Arg(150)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMicrosecond);

// ...and with the plain loops over every object and tile that it keeps as
// its reference: the same results, the cost it had before.
void StressTicksPlainLoops(benchmark::State& state)
{
    Tiles(state, true);
}
BENCHMARK(StressTicksPlainLoops)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);
void StressSoulsPlainLoops(benchmark::State& state)
{
    Souls(state, true);
}
BENCHMARK(StressSoulsPlainLoops)->Arg(75)->Arg(150)->Arg(300)->Arg(600)->Arg(1200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    set_color_depth(32);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
