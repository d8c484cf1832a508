#include "platform/init.h"

#include <allegro.h>
#include <alleggl.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/debug.h"
#include "platform/display.h"
#include "platform/loop.h"
#include "platform/lostdisplay.h"
#include "platform/pointer.h"
#include "platform/signals.h"

#ifdef ALLEGRO_UNIX
#include <xalleg.h>
#endif

namespace {
const int kFrameCounterMs = 1000;

// Why start-up failed, in the log's words; shown after the start-up
// failure sentence when that goes to standard error, where a player
// without a display looks, and not only in the log.
std::string startFailure;

// Keeps the reason and hands it on to the log, whose line then names the
// step that failed.
const std::string& StartFailed(std::string why)
{
    startFailure = std::move(why);
    return startFailure;
}

// A display that is gone ends the game here, as a lost display does
// anywhere (EndIfDisplayLost).
void RoundTripToDisplay()
{
#ifdef ALLEGRO_UNIX
    if (_xwin.display) {
        XLOCK();
        EndIfDisplayLost(_xwin.display);
        XUNLOCK();
    }
#endif
}
}  // namespace

void ForgetAllegroError()
{
    allegro_error[0] = '\0';
}

const char* AllegroReason()
{
    return allegro_error[0] ? allegro_error : "Allegro gave no reason";
}

void frame_counter()
{
    // One exchange: a frame counted between a read and a separate reset
    // would be lost.
    fps = frame_count.exchange(0);
}
END_OF_FUNCTION(frame_counter)

void logic_counter()
{
    ++logic;
    // A paced loop sleeps until then.
    TickAdded();
}
END_OF_FUNCTION(logic_counter)

bool InitTimers()
{
    // Fails when Allegro's timer thread cannot start or no timer slot is
    // free; the game cannot tick without them.
    ForgetAllegroError();
    if (install_int(frame_counter, kFrameCounterMs) < 0) {
        debug << LOG_AT << StartFailed(std::string("The frame-rate timer could not be installed: ") + AllegroReason())
              << std::endl;
        return false;
    }
    if (install_int(logic_counter, kTickMs) < 0) {
        debug << LOG_AT << StartFailed(std::string("The tick timer could not be installed: ") + AllegroReason())
              << std::endl;
        return false;
    }
    return true;
}

bool InitStandardAllegro()
{
    // Without an X display no system driver starts, and every later
    // Allegro call would go through a null one.
    ForgetAllegroError();
    HoldQuitSignals();
    const int started = allegro_init();
    ReleaseQuitSignals();
    if (started != 0) {
        // The X11 driver gives no reason of its own; the display it was
        // pointed at is usually the answer.
        const char* display = getenv("DISPLAY");
        debug << LOG_AT
              << StartFailed(std::string("Allegro could not start: ") + AllegroReason() + " (DISPLAY is "
                             + (display ? "\"" + std::string(display) + "\"" : std::string("not set")) + ")")
              << std::endl;
        return false;
    }
    ForgetAllegroError();
    if (install_keyboard() < 0) {
        debug << LOG_AT << StartFailed(std::string("The keyboard could not be installed: ") + AllegroReason())
              << std::endl;
        return false;
    }
    ForgetAllegroError();
    if (install_mouse() < 0) {
        debug << LOG_AT << StartFailed(std::string("No mouse: ") + AllegroReason()) << std::endl;
        return false;
    }
    return InitTimers();
}

bool InitSimpleAGL(const DisplayChoice& choice)
{
    if (OpenDisplay(choice))
        return true;
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    // The platform's text is an argument, never the format itself.
    allegro_message("Unable to set graphic mode\n%s\n", allegro_error);
    return false;
}

bool InitStandardAGL(const std::function<DisplayChoice()>& chooseDisplay)
{
    if (!InitStandardAllegro())
        return false;
    ForgetAllegroError();
    if (install_allegro_gl() != 0) {
        debug << LOG_AT << StartFailed(std::string("AllegroGL could not start: ") + AllegroReason()) << std::endl;
        return false;
    }
    allegro_gl_clear_settings();
    allegro_gl_set(AGL_COLOR_DEPTH, 16);
    allegro_gl_set(AGL_Z_DEPTH, 16);
    allegro_gl_set(AGL_DOUBLEBUFFER, 1);
    allegro_gl_set(AGL_STENCIL_DEPTH, 0);
    allegro_gl_set(AGL_RENDERMETHOD, 1);
    allegro_gl_set(AGL_WINDOWED, TRUE);
    // Only suggested: a display without 16-bit colour or depth still starts.
    allegro_gl_set(AGL_SUGGEST,
                   AGL_COLOR_DEPTH | AGL_DOUBLEBUFFER | AGL_Z_DEPTH | AGL_RENDERMETHOD | AGL_WINDOWED);
    if (!InitSimpleAGL(chooseDisplay()))
        return false;
    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    return true;
}

bool InitFog(float start, float end, float density)
{
    const GLfloat colour[4] = {0, 0, 0, 1};
    glEnable(GL_FOG);
    glFogfv(GL_FOG_COLOR, colour);
    glFogi(GL_FOG_MODE, GL_EXP2);
    glFogf(GL_FOG_DENSITY, density);
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, end);
    return true;
}

void ShowFatalMessage(const char* text)
{
    // Allegro never started (no X display, or one that cannot be opened):
    // there is no message box, and the switch to text mode would go through
    // the missing system driver. Allegro's message function would then
    // print to standard output; an error belongs on standard error.
    if (!system_driver) {
        fprintf(stderr, "%s\n", text);
        if (!startFailure.empty())
            fprintf(stderr, "%s\n", startFailure.c_str());
        return;
    }
    // The player must be able to reach the box's button.
    LetPointerGo();
    // The message box must not hide behind a full-screen GL window.
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    // The switch leaves the window's end queued in Xlib's buffer, for
    // Allegro's input thread to send when it next runs: the box would come
    // up with the window still there, and whatever looks at the screen
    // meanwhile finds a window that vanishes under it.
    RoundTripToDisplay();
    allegro_message("%s", text);
    // The box also ends when its display goes away, and the way out from
    // here need not ask the X server anything: the loss would then go
    // unlogged unless Allegro's input thread happened to poll the dead
    // connection first.
    RoundTripToDisplay();
}

void SetGameWindowTitle(const char* title)
{
    set_window_title(title);
#ifdef ALLEGRO_UNIX
    if (_xwin.display && _xwin.window) {
        XLOCK();
        XStoreName(_xwin.display, _xwin.window, title);
        XFlush(_xwin.display);
        XUNLOCK();
    }
#endif
}
