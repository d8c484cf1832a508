#include "platform/init.h"

#include <allegro.h>
#include <alleggl.h>
#include <cerrno>
#include <cstdlib>

#include "platform/loop.h"

#ifdef ALLEGRO_UNIX
#include <xalleg.h>
#endif

namespace {
const int kScreenW = 800;
const int kScreenH = 600;
}  // namespace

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
}
END_OF_FUNCTION(logic_counter)

bool InitTimers()
{
    install_int(frame_counter, 1000);
    install_int(logic_counter, kTickMs);
    return true;
}

bool InitStandardAllegro()
{
    allegro_init();
    if (install_keyboard() < 0)
        return false;
    if (install_mouse() < 0)
        return false;
    return InitTimers();
}

bool InitSimpleAGL()
{
    if (set_gfx_mode(GFX_OPENGL, kScreenW, kScreenH, 0, 0) == 0)
        return true;
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    // The platform's text is an argument, never the format itself.
    allegro_message("Unable to set graphic mode\n%s\n", allegro_error);
    return false;
}

bool InitStandardAGL()
{
    if (!InitStandardAllegro())
        return false;
    install_allegro_gl();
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
    if (!InitSimpleAGL())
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
