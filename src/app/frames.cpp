/*
 * Draws the world either once per tick or posed between two ticks, as the pacer says, and sets up
 * pacer and vsync for the chosen way. BeforeTick has to run before a tick changes the world, so
 * that Draw can blend from the poses kept there. ChooseFrames has to run before a FrameDrawer is
 * built, because the drawer copies the logging flag once.
 */
#include "app/frames.h"

#include <allegro.h>
#include <alleggl.h>
#include <cstdio>
#include <string>

#include "base/debug.h"
#include "platform/display.h"
#include "platform/loop.h"
#include "render/renderer.h"
#include "sim/level.h"

namespace {
const int kUsualRefresh = 60;
bool logFrames = false;
}  // namespace

FrameDrawer::FrameDrawer(Renderer& renderer, const FramePacer& pacer)
    : renderer_(renderer), pacer_(pacer), logFrames_(logFrames)
{
}

void FrameDrawer::BeforeTick(const Level& level)
{
    if (pacer_.BetweenTicks())
        blend_.Keep(level);
}

void FrameDrawer::Draw(const Level& level)
{
    const Level& shown = pacer_.BetweenTicks() ? blend_.Posed(level, pacer_.Blend()) : level;
    glLoadIdentity();
    renderer_.Draw(shown);
    glFlush();
    allegro_gl_flip();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    if (logFrames_) {
        char line[160];
        snprintf(line, sizeof line, "Frame at %.6f s: camera %.5f %.5f %.4f, blend %.3f",
                 pacer_.BetweenTicks() ? pacer_.FrameTime() : SteadySeconds(), shown.playerX, shown.playerY,
                 shown.playerAngle, pacer_.BetweenTicks() ? pacer_.Blend() : 1.0f);
        debug << LOG_AT << line << std::endl;
    }
}

void ChooseFrames(FramePacer& pacer, bool timed, int interpolate, int frameRate)
{
    logFrames = FrameLogWanted();
    bool between = interpolate >= 0 ? interpolate == 1 : InterpolationWanted();
    if (timed || !between) {
        UseVsync(pacer.Paced());
        return;
    }
    int rate = frameRate >= 0 ? frameRate : FrameRateWanted();
    // Unpaced, as fast as the machine allows, the screen's refresh aside.
    if (!pacer.Paced())
        rate = 0;
    // With no refresh to wait for, the screen's rate is taken to be the
    // usual one rather than drawing frames nobody sees.
    if (!UseVsync(pacer.Paced() && rate == 0) && pacer.Paced() && rate == 0)
        rate = kUsualRefresh;
    // A rate still 0 here means frames timed by vsync, or not paced at all; paced without vsync it
    // has become 60. A chosen rate such as 120 has turned vsync off, which could otherwise hold
    // frames to the refresh.
    pacer.DrawBetweenTicks(rate);
    debug << LOG_AT << "Frames between ticks, " << (rate > 0 ? std::to_string(rate) + " a second" : std::string("at the screen's rate")) << std::endl;
}

void TakeScreenChoices(FramePacer& pacer, Renderer* renderer)
{
    if (!ScreenChoicesChanged())
        return;
    if (renderer) {
        bool wide = WidescreenInForce();
        renderer->worldView = wide ? UseWorldView : nullptr;
        renderer->displayView = wide ? UsePictureView : nullptr;
    }
    if (!InterpolationWanted()) {
        pacer.OneFramePerTick();
        UseVsync(pacer.Paced());
        return;
    }
    // The -1 has the rate read from the settings, in place of one given on the command line.
    ChooseFrames(pacer, false, 1, -1);
}
