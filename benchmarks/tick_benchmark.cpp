// How long one logic tick takes on the largest campaign map: the game
// gives a tick 16 ms and runs up to 11 of them before a frame.
#include <allegro.h>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "../tests/support/play_rig.h"
#include "level.h"

namespace {

const char* const kBiggestMap = SOURCE_DIR "/data/map12.bmp";

void PlayTicks(benchmark::State& state)
{
    PlayRig rig;
    Level level;
    EquipLevel(level);
    level.maps = {kBiggestMap};
    level.LoadNextMap(0);
    srand(1);
    // Fire all the time so bursts, hits and broken walls are part of it.
    rig.Hold(KEY_SPACE);
    for (auto _ : state) {
        level.RunTick(rig.Input());
    }
    state.counters["objects"] = static_cast<double>(level.objects.size());
}
BENCHMARK(PlayTicks);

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
