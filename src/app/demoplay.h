// Demos in the game's window: playback at normal speed with the scene and
// the sounds, and the timed playback that draws one frame per tick as fast
// as it can.
#pragma once

#include <functional>
#include <string>

struct Demo;
class Level;
class FramePacer;
class Renderer;

// Points the settings at memory holding just these three, so that a demo
// playing back in the game leaves virus.cfg alone.
void UseSettingsInMemory(int level, int music, int sound);

// Reads the demo for playback (an error thrown to the fatal-error path when
// it cannot be read) and puts the settings in memory: the demo's "Level"
// and the player's volumes (sound muted when timed), so
// virus.cfg is left as it is. The menus are skipped; the texts are English.
void PrepareDemoPlayback(const std::string& path, Demo& demo, bool timed);

// Plays a started demo (StartDemoRun) to its end or until Escape or the
// close button. `perTick` runs before every tick (the music). Logs the
// outcome and the digest in debug.txt; timed, it also prints and logs
// "N frames, S seconds, F fps"; at normal speed it logs the ticks, frames
// and processor time of the playback. Alt+Enter switches fullscreen. Throws
// what the rules throw that is not the end of the game.
void PlayDemo(Level& level, Renderer& renderer, const Demo& demo, const std::string& path, bool timed,
              FramePacer& pacer, const std::function<void()>& perTick);
