// Frame rate of the game's own drawing against the machine's one-layer
// limit, side by side in one run. For every map and pose it draws N frames
// of play the way the main loop does (Draw, flush, flip, clear), then N
// frames of one window-filling textured, fogged quad in the same GL state,
// and repeats the pair; the figures are medians over the pairs. A ratio
// near 1 means a frame of play costs no more than filling the window once.
//
//   xvfb-run -a -s "-screen 0 1024x768x24" build/benchmarks/frame_rate
//
// Options: --frames N (per run, default 60), --pairs N (default 5),
// --maps 1,5,12 (manifest positions; default all), --stress SIDE (a
// generated map, repeatable; default 64), --no-stress, --poses N (spread
// poses besides the start, default 3), --cull on|off (default on),
// --probe-blend on|off (whether the probe blends as the game's state has
// it, the default, or draws without blending as the game's opaque tiles do),
// --root DIR (the folder holding data/), --timedemo FILE (a recorded demo
// instead of maps and poses: its ticks replayed with a frame drawn after
// each, as the game's own --timedemo does, then as many probe frames),
// --fullscreen (the game fullscreen at the desktop's size: the picture and
// the probe fill the largest 4:3 area of it), --widescreen (the world, and
// the probe, across the whole of a window wider than 4:3).
//
// Wall-clock rates swing with the machine's load, so the tool also gives
// the processor time the whole process (the game's thread and llvmpipe's)
// spent per frame; its ratio, probe over game, holds steadier on a busy
// machine.
#include <allegro.h>
#include <alleggl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "../tests/support/stress_map.h"
#include "base/error.h"
#include "demo/demo.h"
#include "demo/demorun.h"
#include "game_rig.h"
#include "platform/display.h"
#include "platform/frame.h"
#include "platform/setup.h"
#include "sim/level.h"

namespace {

struct Options {
    int frames = 60;
    int pairs = 5;
    std::vector<int> maps;  // empty: all
    std::vector<int> stress = {64};
    int poses = 3;
    bool cull = true;
    bool probeBlend = true;
    std::string root = SOURCE_DIR;
    std::string timedemo;
    bool fullscreen = false;
    bool widescreen = false;
};

struct Pose {
    std::string name;
    float x, y, angle;
};

struct Run {
    double gameFps, probeFps, ratio;
    double gameCpuMs, probeCpuMs, cpuRatio;  // processor time per frame
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// One frame the way the main loop draws it; a replay draws with Render
// only, its world having been prepared where the recording drew.
void GameFrame(LoadedGame& game, bool replay = false)
{
    BeginFrame();
    if (replay)
        game.renderer.Draw(game.level);
    else
        game.renderer.Draw(game.level);
    EndFrame();
}

// The one-layer reference: the floor texture over the whole window, at
// eye depth 2 where the view spans -1 to 1, with the game's fog, blending
// (unless blend is false), depth test, culling and grey tint.
bool probeWholeWindow = false;

// Widescreen: the world across the window, the display in the picture, as
// the game draws them; the probe over the whole window.
void UseWidescreen(Renderer& renderer)
{
    renderer.worldView = UseWorldView;
    renderer.displayView = UsePictureView;
    probeWholeWindow = true;
}

void ProbeFrame(unsigned int texture, bool blend)
{
    if (probeWholeWindow) {
        // The square frustum stretched over the window: one layer, all of it.
        int w = 0, h = 0;
        WindowSize(w, h);
        glViewport(0, 0, w, h);
    }
    if (!blend)
        glDisable(GL_BLEND);
    glLoadIdentity();
    glColor4f(0.6f, 0.6f, 0.6f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    glTexCoord2i(0, 0);
    glVertex3f(-1, -1, -2);
    glTexCoord2i(1, 0);
    glVertex3f(1, -1, -2);
    glTexCoord2i(1, 1);
    glVertex3f(1, 1, -2);
    glTexCoord2i(0, 1);
    glVertex3f(-1, 1, -2);
    glEnd();
    glEnable(GL_BLEND);
    glFlush();
    allegro_gl_flip();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
}

double ProcessorSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Rate {
    double fps, cpuMs;
};

// Game and probe rates of every pair, reduced to their medians.
class Pairs {
public:
    void Add(const Rate& g, const Rate& p)
    {
        game_.push_back(g.fps);
        probe_.push_back(p.fps);
        ratio_.push_back(g.fps / p.fps);
        gameCpu_.push_back(g.cpuMs);
        probeCpu_.push_back(p.cpuMs);
        cpuRatio_.push_back(p.cpuMs / g.cpuMs);
    }
    Run Medians() const
    {
        return Run{Median(game_), Median(probe_), Median(ratio_), Median(gameCpu_), Median(probeCpu_),
                   Median(cpuRatio_)};
    }

private:
    std::vector<double> game_, probe_, ratio_, gameCpu_, probeCpu_, cpuRatio_;
};

template <class Frame>
Rate FramesPerSecond(int frames, Frame frame)
{
    double cpu = ProcessorSeconds();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        frame();
    glFinish();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return Rate{frames / took.count(), (ProcessorSeconds() - cpu) * 1000 / frames};
}

// Game and probe runs interleaved, so a change in the machine's load hits
// both alike.
Run Measure(LoadedGame& game, const Options& options)
{
    for (int i = 0; i < 3; ++i) {
        GameFrame(game);
        ProbeFrame(game.assets.floorTexture, options.probeBlend);
    }
    Pairs pairs;
    for (int i = 0; i < options.pairs; ++i) {
        Rate g = FramesPerSecond(options.frames, [&] { GameFrame(game); });
        Rate p = FramesPerSecond(options.frames, [&] { ProbeFrame(game.assets.floorTexture, options.probeBlend); });
        pairs.Add(g, p);
    }
    return pairs.Medians();
}

bool Floor(const Level& level, int x, int y)
{
    int index = level.toData(x, y);
    return index >= 0 && level.tiles[index].type == TILE_FLOOR;
}

// How far one can see from the centre of a tile along a heading, in tiles
// (up to the fog's reach).
float FreeSight(const Level& level, float x, float y, float angle)
{
    const float step = 0.25f, limit = 34.0f;
    float a = angle * static_cast<float>(M_PI / 180.0);
    float dx = -std::sin(a), dy = std::cos(a);
    float d = 0;
    while (d < limit && Floor(level, static_cast<int>(x + dx * d), static_cast<int>(y + dy * d)))
        d += step;
    return d;
}

// The start as the game begins it, then floor tiles near points spread
// over the map, each looking along its longest free line of sight: the
// views that show the most.
std::vector<Pose> Poses(const Level& level, int spread)
{
    std::vector<Pose> poses = {{"start", level.playerX, level.playerY, 0}};
    const float spots[][2] = {{0.25f, 0.25f}, {0.75f, 0.75f}, {0.75f, 0.25f}, {0.25f, 0.75f},
                              {0.5f, 0.5f},   {0.5f, 0.15f},  {0.15f, 0.5f},  {0.85f, 0.5f}};
    for (int i = 0; i < spread && i < static_cast<int>(std::size(spots)); ++i) {
        int cx = static_cast<int>(spots[i][0] * level.width), cy = static_cast<int>(spots[i][1] * level.height);
        // The nearest floor tile, looking outward ring by ring.
        bool found = false;
        for (int r = 0; r < level.width + level.height && !found; ++r) {
            for (int y = cy - r; y <= cy + r && !found; ++y) {
                for (int x = cx - r; x <= cx + r && !found; ++x) {
                    if (!Floor(level, x, y))
                        continue;
                    found = true;
                    float best = -1, bestAngle = 0;
                    for (int k = 0; k < 16; ++k) {
                        float angle = k * 22.5f;
                        float sight = FreeSight(level, x + 0.5f, y + 0.5f, angle);
                        if (sight > best) {
                            best = sight;
                            bestAngle = angle;
                        }
                    }
                    poses.push_back({"p" + std::to_string(i + 1), x + 0.5f, y + 0.5f, bestAngle});
                }
            }
        }
    }
    return poses;
}

void PrintHeader(const Options& options)
{
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    printf("renderer: %s; OpenGL %s; depth buffer %d bits\n", glGetString(GL_RENDERER), glGetString(GL_VERSION),
           depthBits);
    printf("cpus: %ld; load average at start: %s\n", sysconf(_SC_NPROCESSORS_ONLN), LoadAverage().c_str());
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    printf("picture: %dx%d at (%d, %d) of a %dx%d window\n", view[2], view[3], view[0], view[1], SCREEN_W, SCREEN_H);
    if (options.widescreen) {
        WorldArea world = WorldIn(SCREEN_W, SCREEN_H, true);
        printf("widescreen: the world over %dx%d at (%d, %d), %.3f times as wide; the probe over the window\n",
               world.area.w, world.area.h, world.area.x, world.area.y, world.widen);
    }
    if (options.timedemo.empty())
        printf("%d frames per run, %d game/probe pairs per pose, medians; culling %s; probe blending %s\n\n",
               options.frames, options.pairs, options.cull ? "on" : "off", options.probeBlend ? "on" : "off");
    else
        printf("a frame per tick of the demo, then as many probe frames; %d pairs, medians; culling %s; probe "
               "blending %s\n\n",
               options.pairs, options.cull ? "on" : "off", options.probeBlend ? "on" : "off");
    printf("| map | tiles | pose (x, y, heading) | floors | walls | sprites | game fps | probe fps | ratio "
           "| game cpu ms | probe cpu ms | cpu ratio |\n");
    printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
}

void MeasureMap(LoadedGame& game, const std::string& name, const Options& options)
{
    Level& level = game.level;
    for (const Pose& pose : Poses(level, options.poses)) {
        level.playerX = pose.x;
        level.playerY = pose.y;
        level.playerAngle = pose.angle;
        Run run = Measure(game, options);
        const FrameStats& stats = game.renderer.frameStats;
        printf("| %s | %d | %s (%.1f, %.1f, %.1f) | %d | %d | %d | %.1f | %.1f | %.2f | %.2f | %.2f | %.2f |\n",
               name.c_str(), level.width * level.height, pose.name.c_str(), pose.x, pose.y, pose.angle,
               stats.floors, stats.walls, stats.sprites, run.gameFps, run.probeFps, run.ratio, run.gameCpuMs,
               run.probeCpuMs, run.cpuRatio);
        fflush(stdout);
    }
}

// The demo replayed with a frame after every tick, then as many probe
// frames, the pair repeated; one table row with the medians and the mean
// tiles and sprites per frame. Each replay starts from a fresh level, as
// the game's own --timedemo does, so every replay must end as recorded.
int TimeDemo(const Options& options)
{
    Demo demo;
    std::string error;
    if (!ReadDemoFile(options.timedemo, demo, error)) {
        fprintf(stderr, "cannot read %s: %s\n", options.timedemo.c_str(), error.c_str());
        return 1;
    }
    Pairs pairs;
    long frames = 0, floors = 0, walls = 0, sprites = 0;
    bool matches = true;
    for (int i = 0; i < options.pairs; ++i) {
        std::unique_ptr<LoadedGame> game(new LoadedGame("data/level.txt"));
        game->renderer.cullHidden = options.cull;
        if (options.widescreen)
            UseWidescreen(game->renderer);
        StartDemoRun(game->level, demo);
        DemoReplay replay(game->level, demo);
        frames = floors = walls = sprites = 0;
        double cpu = ProcessorSeconds();
        auto start = std::chrono::steady_clock::now();
        while (!replay.Done()) {
            if (!replay.Step())
                continue;
            GameFrame(*game, true);
            ++frames;
            floors += game->renderer.frameStats.floors;
            walls += game->renderer.frameStats.walls;
            sprites += game->renderer.frameStats.sprites;
        }
        glFinish();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (replay.Failed()) {
            fprintf(stderr, "the replay stopped: %s\n", replay.Error().text.c_str());
            return 1;
        }
        if (frames == 0) {
            fprintf(stderr, "the demo has no ticks\n");
            return 1;
        }
        matches = matches && replay.Matches();
        Rate g{frames / took.count(), (ProcessorSeconds() - cpu) * 1000 / frames};
        Rate p = FramesPerSecond(static_cast<int>(frames),
                                 [&] { ProbeFrame(game->assets.floorTexture, options.probeBlend); });
        pairs.Add(g, p);
    }
    std::string name = options.timedemo.substr(options.timedemo.find_last_of('/') + 1);
    const Run run = pairs.Medians();
    printf("| %s | | demo, %ld frames, %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f | %.2f | %.2f |\n",
           name.c_str(), frames, matches ? "ends as recorded" : "MISMATCH", double(floors) / frames,
           double(walls) / frames, double(sprites) / frames, run.gameFps, run.probeFps, run.ratio, run.gameCpuMs,
           run.probeCpuMs, run.cpuRatio);
    if (!matches) {
        fprintf(stderr, "%s: a replay did not end as recorded\n", options.timedemo.c_str());
        return 1;
    }
    return 0;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--no-stress") {
            options.stress.clear();
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--widescreen") {
            options.widescreen = true;
        } else if (arg == "--help") {
            return false;
        } else if (!(v = value())) {
            return false;
        } else if (arg == "--frames") {
            options.frames = std::max(1, atoi(v));
        } else if (arg == "--pairs") {
            options.pairs = std::max(1, atoi(v));
        } else if (arg == "--poses") {
            options.poses = std::max(0, atoi(v));
        } else if (arg == "--maps") {
            for (const char* p = v; *p;) {
                options.maps.push_back(atoi(p));
                p = strchr(p, ',');
                if (!p)
                    break;
                ++p;
            }
        } else if (arg == "--stress") {
            static bool replaced = false;
            if (!replaced)
                options.stress.clear();
            replaced = true;
            options.stress.push_back(atoi(v));
        } else if (arg == "--cull") {
            options.cull = std::strcmp(v, "off") != 0;
        } else if (arg == "--probe-blend") {
            options.probeBlend = std::strcmp(v, "off") != 0;
        } else if (arg == "--root") {
            options.root = v;
        } else if (arg == "--timedemo") {
            // The tool works from --root; a relative path means from here.
            options.timedemo = v;
            char here[4096];
            if (options.timedemo[0] != '/' && getcwd(here, sizeof here))
                options.timedemo = std::string(here) + "/" + options.timedemo;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        fprintf(stderr,
                "usage: %s [--frames N] [--pairs N] [--maps 1,2,...] [--stress SIDE]... [--no-stress]\n"
                "          [--poses N] [--cull on|off] [--probe-blend on|off] [--root DIR] [--timedemo FILE]\n"
                "          [--fullscreen] [--widescreen]\n",
                argv[0]);
        return 2;
    }
    if (chdir(options.root.c_str()) != 0) {
        fprintf(stderr, "cannot enter %s\n", options.root.c_str());
        return 1;
    }
    try {
        Setup([&] {
            DisplayChoice choice;
            choice.fullscreen = options.fullscreen;
            choice.widescreen = options.widescreen;
            return choice;
        });
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        PrintHeader(options);
        if (!options.timedemo.empty()) {
            int status = TimeDemo(options);
            printf("\nload average at end: %s\n", LoadAverage().c_str());
            return status;
        }
        LoadedGame game("data/level.txt");
        Level& level = game.level;
        game.renderer.cullHidden = options.cull;
        if (options.widescreen)
            UseWidescreen(game.renderer);
        std::vector<std::string> maps(level.maps.begin(), level.maps.end());
        for (int n = 1; n <= static_cast<int>(maps.size()); ++n) {
            if (!options.maps.empty() && std::find(options.maps.begin(), options.maps.end(), n) == options.maps.end())
                continue;
            level.EnterMap(n);
            std::string name = maps[n - 1];
            name = name.substr(name.find_last_of('/') + 1);
            MeasureMap(game, name, options);
        }
        for (int side : options.stress) {
            StressMap map = GenerateStressMap(StressSpecForSize(side, side));
            StressMapFile file(map);
            LoadStressLevel(level, file.path(), map);
            MeasureMap(game, "stress " + std::to_string(side) + "x" + std::to_string(side), options);
        }
        printf("\nload average at end: %s\n", LoadAverage().c_str());
    } catch (const GameError& error) {
        fprintf(stderr, "%s\n", error.text.c_str());
        return 1;
    }
    return 0;
}
