#include "render/aglhelper.h"

#include <allegro.h>
#include <alleggl.h>

#include <string>

#include "platform/imagecheck.h"
#include "sim/debug.h"

unsigned int makeTexture(const char* filename)
{
    // Checked first: Allegro's loaders trust the file's header and sizes.
    const std::string problem = CheckImageFile(filename, kMaxTextureSide);
    if (!problem.empty()) {
        debug << LOG_AT << filename << ": " << problem << std::endl;
        throw "failed to load texture";
    }
    BITMAP* image = load_bitmap(filename, nullptr);
    if (!image) {
        // Either the file is not there to read, or Allegro has no loader
        // for it (it goes by the extension) or refused what it found.
        const std::string unreadable = OpenProblem(filename);
        debug << LOG_AT << filename << ": " << (unreadable.empty() ? kNotAnImage : unreadable) << std::endl;
        throw "failed to load texture";
    }
    // Masked: the mask colour (magenta in true colour) becomes transparent,
    // which is what cuts sprites out of their square.
    GLuint texture = allegro_gl_make_masked_texture(image);
    destroy_bitmap(image);
    return texture;
}
