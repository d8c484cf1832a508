// What a drawing test needs to look at the picture: solid-colour textures
// made the way the game makes its own (masked, from Allegro bitmaps),
// pixels read back from the frame being drawn, world points projected to
// the window, and the frame written out as an image to look at.
#pragma once

// gtest before the GL headers: X11 defines None, a name gtest uses.
#include <gtest/gtest.h>

#include <allegro.h>
#include <alleggl.h>
#include <GL/glu.h>

#include <cmath>
#include <string>
#include <vector>

struct Rgb {
    float r, g, b;
};

// A size x size texture of one colour. Magenta (255, 0, 255) is the mask
// colour and comes out fully transparent.
inline unsigned int SolidTexture(int r, int g, int b, int size = 8)
{
    BITMAP* bmp = create_bitmap_ex(32, size, size);
    clear_to_color(bmp, makecol32(r, g, b));
    unsigned int texture = allegro_gl_make_masked_texture(bmp);
    destroy_bitmap(bmp);
    return texture;
}

// A 16 x 16 texture split into quadrants of the image: top-left,
// top-right, bottom-left, bottom-right. Tells upright from upside down and
// mirrored.
inline unsigned int QuadrantTexture(const int tl[3], const int tr[3], const int bl[3], const int br[3])
{
    BITMAP* bmp = create_bitmap_ex(32, 16, 16);
    rectfill(bmp, 0, 0, 7, 7, makecol32(tl[0], tl[1], tl[2]));
    rectfill(bmp, 8, 0, 15, 7, makecol32(tr[0], tr[1], tr[2]));
    rectfill(bmp, 0, 8, 7, 15, makecol32(bl[0], bl[1], bl[2]));
    rectfill(bmp, 8, 8, 15, 15, makecol32(br[0], br[1], br[2]));
    unsigned int texture = allegro_gl_make_masked_texture(bmp);
    destroy_bitmap(bmp);
    return texture;
}

// Starts a frame the way the main loop leaves it: cleared buffers and the
// identity modelview.
inline void ClearFrame()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Colour of window pixel (x, y), counted from the lower left, 0 to 1.
inline Rgb ReadPixel(int x, int y)
{
    glFinish();
    GLubyte p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return Rgb{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

// Every pixel of a window rectangle as RGB bytes, row by row from the
// bottom.
inline std::vector<unsigned char> ReadRegion(int x, int y, int w, int h)
{
    glFinish();
    std::vector<unsigned char> data(static_cast<size_t>(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, data.data());
    return data;
}

// Window position of a point under the current modelview and projection.
// False when the point is behind the eye.
inline bool ProjectPoint(double x, double y, double z, int& px, int& py)
{
    GLdouble model[16], proj[16];
    GLint view[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, view);
    GLdouble wx, wy, wz;
    if (!gluProject(x, y, z, model, proj, view, &wx, &wy, &wz) || wz < 0 || wz > 1)
        return false;
    px = static_cast<int>(wx);
    py = static_cast<int>(wy);
    return true;
}

// The window as an image file (format by extension), upright.
inline void SaveFrame(const std::string& path)
{
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    int w = view[2], h = view[3];
    std::vector<unsigned char> data = ReadRegion(0, 0, w, h);
    BITMAP* bmp = create_bitmap_ex(24, w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &data[(static_cast<size_t>(y) * w + x) * 3];
            putpixel(bmp, x, h - 1 - y, makecol24(p[0], p[1], p[2]));
        }
    }
    save_bitmap(path.c_str(), bmp, nullptr);
    destroy_bitmap(bmp);
}

// Window position of a point given in eye space (the modelview ignored).
inline bool ProjectEyePoint(double x, double y, double z, int& px, int& py)
{
    glPushMatrix();
    glLoadIdentity();
    bool ok = ProjectPoint(x, y, z, px, py);
    glPopMatrix();
    return ok;
}

// Passes when every channel is within tolerance; the message names both
// colours.
inline ::testing::AssertionResult ColourNear(const Rgb& got, float r, float g, float b,
                                             float tolerance = 0.06f)
{
    if (std::abs(got.r - r) <= tolerance && std::abs(got.g - g) <= tolerance &&
        std::abs(got.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << got.r << ", " << got.g << ", " << got.b
                                         << "), expected (" << r << ", " << g << ", " << b << ")";
}

// Passes when the pixel is black: nothing was drawn there.
inline ::testing::AssertionResult IsBlack(const Rgb& got)
{
    return ColourNear(got, 0, 0, 0, 0.02f);
}
