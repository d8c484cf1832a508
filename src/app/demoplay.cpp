#include "app/demoplay.h"
#include "app/frames.h"

#include <allegro.h>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "base/debug.h"
#include "base/error.h"
#include "demo/demo.h"
#include "demo/demorun.h"
#include "platform/display.h"
#include "platform/frame.h"
#include "platform/loop.h"
#include "platform/settings.h"
#include "render/renderer.h"
#include "sim/attempttime.h"
#include "sim/digest.h"
#include "sim/level.h"
#include "ui/global.h"

namespace {

// Drawing only: a replay's frames leave the world alone.
void DrawFrame(Renderer& renderer, const Level& level)
{
    BeginFrame();
    renderer.Draw(level);
    EndFrame();
}

// The processor time of the whole process: the game's thread, the GL's
// and the sound's.
double ProcessorSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Dividing by 1e9 keeps the fraction: 2 s and 500000000 ns give 2.5.
    return now.tv_sec + now.tv_nsec / 1e9;
}

bool StopAsked()
{
    // Refreshes key[], so the Escape test sees the current state in the timed loop as well, which
    // polls nowhere else.
    poll_keyboard();
    return key[KEY_ESC] || closeRequested;
}

void LogEnd(const std::string& path, const Demo& demo, const DemoReplay& replay, const Level& level)
{
    if (!replay.Done()) {
        debug << LOG_AT << "Demo " << path << " stopped at tick " << replay.Ticks() << " of " << demo.tickCount
              << ", digest " << DigestText(WorldDigest(level)) << std::endl;
        return;
    }
    debug << LOG_AT << "Demo played " << path << ": " << DemoSummary(replay.Outcome(), replay.Ticks(), replay.Digest());
    if (demo.finished)
        debug << "; recorded " << DemoSummary(demo.outcome, demo.tickCount, demo.end.digest) << " ("
              << (replay.Matches() ? "match" : "MISMATCH " + DescribeDifference(replay.Difference())) << ")";
    else
        debug << "; the recording is unfinished";
    debug << std::endl;
    debug << LOG_AT << "Demo time " << TimeText(replay.TimeTicks()) << " (" << replay.TimeTicks() << " ticks of play)"
          << std::endl;
}

}  // namespace

void UseSettingsInMemory(int level, int music, int sound)
{
    std::string text = "[config]\nLevel = " + std::to_string(level) + "\nMusic = " + std::to_string(music) +
                       "\nSound = " + std::to_string(sound) + "\n";
    // Settings with no file behind them: saving does nothing, so playback
    // never touches virus.cfg.
    UseSettingsText(text);
}

void PrepareDemoPlayback(const std::string& path, Demo& demo, bool timed)
{
    std::string error;
    if (!ReadDemoFile(path, demo, error))
        throw FatalError("Can't play the demo " + path + ": " + error);
    g_english = true;
    // What the player chose to be shown is theirs in playback too: it
    // changes nothing the demo holds.
    Accessibility choices = ReadAccessibility();
    UseSettingsInMemory(demo.savedLevel, ReadSetting("Music"), timed ? 0 : ReadSetting("Sound"));
    WriteAccessibility(choices);
}

void PlayDemo(Level& level, Renderer& renderer, const Demo& demo, const std::string& path, bool timed,
              FramePacer& pacer, const std::function<void()>& perTick)
{
    DemoReplay replay(level, demo);
    if (timed) {
        unsigned frames = 0;
        auto began = std::chrono::steady_clock::now();
        while (!replay.Done() && !StopAsked()) {
            if (replay.Step()) {
                renderer.cues.Tick();
                DrawFrame(renderer, level);
                ++frames;
            }
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        char line[128];
        snprintf(line, sizeof line, "%u frames, %.2f seconds, %.1f fps", frames, seconds,
                 seconds > 0 ? frames / seconds : 0.0);
        printf("%s\n", line);
        fflush(stdout);
        debug << LOG_AT << line << std::endl;
    } else {
        logic = 0;
        FrameDrawer drawer(renderer, pacer);
        unsigned frames = 0;
        auto began = std::chrono::steady_clock::now();
        const double processor = ProcessorSeconds();
        while (!replay.Done() && !StopAsked()) {
            if (ToggleAsked()) {
                ToggleFullscreen();
                pacer.Redraw();
            }
            pacer.TicksRan(RunPendingTicks(logic, [&]() {
                if (replay.Done())
                    return;
                perTick();
                drawer.BeforeTick(level);
                // The cues count the ticks played, as in play: a caption
                // or a hit's mark goes when its time is up.
                if (replay.Step())
                    renderer.cues.Tick();
            }));
            if (!pacer.ReadyToDraw(logic))
                continue;
            drawer.Draw(level);
            ++frames;
            // As in play: the frames of the last second, once a second.
            if (frame_count < 1)
                debug << LOG_AT << "Framerate count = " << fps << std::endl;
            ++frame_count;
        }
        // What playing took, for comparing paced with unpaced frames.
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        debug << LOG_AT << "Playback: " << replay.Ticks() << " ticks, " << frames << " frames, " << seconds
              << " seconds, " << ProcessorSeconds() - processor << " seconds of processor time" << std::endl;
    }
    LogEnd(path, demo, replay, level);
    if (replay.Failed())
        throw replay.Error();
}
