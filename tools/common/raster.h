// Small software canvas shared by the data generators: float colour, a
// coverage mask for sprites, signed-distance shape helpers and file writers.
// Everything here is deterministic so regenerated data matches byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb rgb(float r, float g, float b) { return Rgb{r, g, b}; }
Rgb mix(Rgb a, Rgb b, float t);
Rgb scale(Rgb a, float k);
Rgb add(Rgb a, Rgb b);
float clamp01(float v);
float smooth(float e0, float e1, float x);

// Allegro draws and AllegroGL textures treat this exact colour as transparent.
extern const Rgb kMask;

struct Canvas {
    int w, h;
    std::vector<Rgb> px;
    std::vector<uint8_t> solid;  // 1 where a sprite pixel is opaque
    // Which part of the drawing the pixels show: pixel (x, y) samples the
    // point (originX + (x + 0.5) / unit, originY + (y + 0.5) / unit), and
    // edges are smoothed over one pixel. Textures and sprites are drawn at one
    // pixel a unit; the icons draw a sprite again at their own sizes.
    float originX = 0, originY = 0, unit = 1;

    Canvas(int width, int height, Rgb fill);
    Rgb& at(int x, int y) { return px[y * w + x]; }
    const Rgb& at(int x, int y) const { return px[y * w + x]; }

    // Fills every pixel with fn(x, y) at the pixel centre.
    void paint(const std::function<Rgb(float, float)>& fn);

    // A hard-edged sprite layer: pixels with sdf < 0 become opaque, those
    // within `outline` units of the edge get the outline colour. Hard edges
    // keep the mask colour from bleeding into the sprite's border.
    void shape(const std::function<float(float, float)>& sdf,
               const std::function<Rgb(float, float, float)>& fill,
               float outline, Rgb outlineColour);

    // An antialiased detail drawn over pixels that are already opaque
    // (eyes on a face, cracks on a brick): never touches the mask.
    void detail(const std::function<float(float, float)>& sdf,
                const std::function<Rgb(float, float)>& colour,
                bool onlyOnSolid = true);

    // Writes the mask colour into every non-solid pixel (sprites only).
    void applyMask();
};

// Writers and a reader for uncompressed 24-bit BMP, and a preview PNG.
bool writeBmp24(const std::string& path, const Canvas& c);
bool writeBmp24Raw(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb);
bool readBmp24(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb);
bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb);
// A deflated 8-bit RGBA PNG, for the desktop's icons.
bool writePngRgba(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba);

// Deterministic noise: integer hashing, so no state and no library rand().
uint32_t hash3(int x, int y, int z);
float hashf(int x, int y, int z);                 // [0, 1)
float valueNoise(float x, float y, int seed, int period);  // tileable with period cells
float fbm(float x, float y, int seed, int octaves, int period);

// Signed distances in pixels (negative inside).
float sdCircle(float x, float y, float cx, float cy, float r);
float sdEllipse(float x, float y, float cx, float cy, float rx, float ry);
float sdSegment(float x, float y, float ax, float ay, float bx, float by, float r);
float sdBox(float x, float y, float cx, float cy, float hx, float hy, float round);

bool writeTextFile(const std::string& path, const std::string& text);
