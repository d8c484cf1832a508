// Drawing a frame of play or of a demo: one per tick as the game always
// drew them, or, between ticks, the world posed by the time since the
// last tick. Either way the frame only reads the world.
#pragma once

#include "render/between.h"

class FramePacer;
class Level;
class Renderer;

class FrameDrawer {
public:
    FrameDrawer(Renderer& renderer, const FramePacer& pacer);
    // Before each tick: between ticks, the frames start from the poses the
    // world has now.
    void BeforeTick(const Level& level);
    // Draws, flips and clears for the next frame.
    void Draw(const Level& level);

private:
    Renderer& renderer_;
    const FramePacer& pacer_;
    bool logFrames_;
    TickBlend blend_;
};

// Sets the pacer and vsync for the frames chosen: between ticks when
// `interpolate` is 1 (or, at -1, when the settings say so) at `frameRate`
// (-1: the settings' rate), vsync on for the screen's rate and off for a
// chosen one; otherwise one frame per tick, vsync on when paced. A timed
// playback draws one frame per tick whatever was chosen. Also reads, before
// a demo's playback puts the settings in memory, whether the frames are
// logged.
void ChooseFrames(FramePacer& pacer, bool timed, int interpolate, int frameRate);

// After a menu: what the options screen changed (widescreen, frames between
// ticks) is taken up by the frames that follow; the renderer's views only
// once it exists.
void TakeScreenChoices(FramePacer& pacer, Renderer* renderer);
