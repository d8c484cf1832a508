#include "platform/setup.h"

#include <allegro.h>
#include <alleggl.h>
#include <dumb.h>
#include <cstdlib>
#include <malloc.h>

#include "base/error.h"
#include "platform/init.h"
#include "sim/view.h"

namespace {
// The software GL allocates its per-frame working memory anew each frame
// and frees it after. By default the C library hands freed memory at the
// top of the heap back to the system once more than a little is free, so
// depending on where things land, every frame could fault its working
// memory in afresh, which cost up to a quarter of a frame's time. Freed
// memory is kept up to this much instead; blocks this big or bigger still
// get pages of their own.
const int kKeptFreeMemory = 32 << 20;
}  // namespace

void Setup(const std::function<DisplayChoice()>& chooseDisplay)
{
    mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
    mallopt(M_MMAP_THRESHOLD, kKeptFreeMemory);
    if (!InitStandardAGL(chooseDisplay))
        throw FatalError("Failed to initialize basic features of allegro / allegrogl");
    // Without a sound card Allegro falls back to its silent driver; the
    // game runs either way.
    install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr);
    if (!InitFog(kFogStart, kFogEnd, kFogDensity))
        throw FatalError("Failed to initialize fog");
    allegro_gl_set_texture_format(GL_RGBA8);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    atexit(&dumb_exit);
    dumb_register_stdfiles();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The projection and the fog are the ones the headless tools reckon with
    // (sim/view.h).
    glFrustum(-kFrustumHalf, kFrustumHalf, -kFrustumHalf, kFrustumHalf, kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
    UsePictureArea();
}
