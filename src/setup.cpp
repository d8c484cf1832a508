#include "setup.h"

#include <allegro.h>
#include <alleggl.h>
#include <dumb.h>
#include <cstdlib>

#include "init.h"

namespace {
// Fog: EXP2 leaves about 70 % of a thing's colour at 10 tiles and 4 % at
// 30; start and end do nothing in this mode but are set all the same.
const float kFogStart = 50.0f;
const float kFogEnd = 150.0f;
const float kFogDensity = 0.02f;
// A square frustum: at eye depth 2 the view spans -1 to 1 both ways,
// which is where the menus draw.
const double kFrustumHalf = 0.25;
const double kNear = 0.5;
const double kFar = 100.0;
}  // namespace

void Setup()
{
    if (!InitStandardAGL())
        throw "Failed to initialize basic features of allegro / allegrogl";
    // Without a sound card Allegro falls back to its silent driver; the
    // game runs either way.
    install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr);
    if (!InitFog(kFogStart, kFogEnd, kFogDensity))
        throw "Failed to initialize fog";
    allegro_gl_set_texture_format(GL_RGBA8);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    atexit(&dumb_exit);
    dumb_register_stdfiles();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-kFrustumHalf, kFrustumHalf, -kFrustumHalf, kFrustumHalf, kNear, kFar);
    glMatrixMode(GL_MODELVIEW);
}
