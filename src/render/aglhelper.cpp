#include "render/aglhelper.h"

#include <allegro.h>
#include <alleggl.h>

#include "base/error.h"
#include "platform/imagecheck.h"
#include "platform/mapfiles.h"

unsigned int makeTexture(const char* filename)
{
    BITMAP* image = LoadCheckedImage(filename, kMaxTextureSide);
    if (!image)
        throw FatalError("failed to load texture");
    // Masked: the mask colour (magenta in true colour) becomes transparent,
    // which is what cuts sprites out of their square.
    GLuint texture = allegro_gl_make_masked_texture(image);
    destroy_bitmap(image);
    return texture;
}
