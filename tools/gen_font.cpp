// Renders the menu font and packs it as an Allegro datafile whose first
// (and only) object is a colour FONT.
//
//   gen_font OUTDIR [FONTFILE]
//
// Glyphs are antialiased white on black, stored as 32-bit colour bitmaps.
// The menu draws text with an additive-style blend, so black adds nothing
// and the soft grey edges stay smooth after AllegroGL turns the font into a
// texture.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// A line is about 37 pixels tall. The menus draw one font pixel per window
// pixel across but only 0.75 of one down (the 800x600 window shows a square
// view), which would stretch every letter to 4/3 of its width. So the
// glyphs are rendered 0.75 as wide as they are tall, and reach the screen
// in the typeface's own proportions. That also leaves room for the other
// languages, which show the longest help lines in capitals.
const int kPixelSize = 32;
const int kPixelWidth = kPixelSize * 3 / 4;
const int kFirst = 32, kLast = 126;

struct Out {
    std::vector<uint8_t> b;
    void u8(int v) { b.push_back(v & 255); }
    void be16(int v) { u8(v >> 8); u8(v); }
    void be32(uint32_t v) { be16(static_cast<int>(v >> 16)); be16(static_cast<int>(v & 0xffff)); }
    void tag(const char* t) { b.insert(b.end(), t, t + 4); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: gen_font OUTDIR [FONTFILE]\n");
        return 2;
    }
    const char* fontPath = argc == 3 ? argv[2] : kDefaultFont;
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, fontPath, 0, &face) ||
        FT_Set_Pixel_Sizes(face, kPixelWidth, kPixelSize)) {
        std::fprintf(stderr, "gen_font: cannot open %s\n", fontPath);
        return 1;
    }
    int ascent = (int)(face->size->metrics.ascender >> 6);
    int descent = (int)(-face->size->metrics.descender >> 6);
    int height = ascent + descent;

    // The FONT object: new-style font (size word 0), one range of colour glyphs.
    Out font;
    font.be16(0);
    font.be16(1);
    font.u8(32);  // glyph bitmaps of depth 32, stored as r, g, b per pixel
    font.be32(kFirst);
    font.be32(kLast);
    for (int ch = kFirst; ch <= kLast; ++ch) {
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) {
            std::fprintf(stderr, "gen_font: no glyph for %d\n", ch);
            return 1;
        }
        FT_GlyphSlot g = face->glyph;
        int left = g->bitmap_left < 0 ? 0 : g->bitmap_left;
        int advance = (int)((g->advance.x + 63) >> 6);
        int w = std::max(advance, left + (int)g->bitmap.width);
        if (w < 1) w = 1;
        std::vector<uint8_t> cov(static_cast<size_t>(w) * height, 0);
        for (unsigned y = 0; y < g->bitmap.rows; ++y)
            for (unsigned x = 0; x < g->bitmap.width; ++x) {
                int dx = left + (int)x, dy = ascent - g->bitmap_top + (int)y;
                if (dx < 0 || dx >= w || dy < 0 || dy >= height) continue;
                cov[dy * w + dx] = g->bitmap.buffer[y * g->bitmap.pitch + x];
            }
        font.be16(w);
        font.be16(height);
        for (uint8_t v : cov) {
            font.u8(v);
            font.u8(v);
            font.u8(v);
        }
    }

    // Datafile: uncompressed packfile magic, datafile magic, object count,
    // then each object as its type and a chunk (stored size, unpacked size, data).
    Out file;
    file.tag("slh.");
    file.tag("ALL.");
    file.be32(1);
    file.tag("FONT");
    file.be32(font.b.size());
    file.be32(font.b.size());
    file.b.insert(file.b.end(), font.b.begin(), font.b.end());

    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    std::string path = std::string(argv[1]) + "/font.dat";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(file.b.data(), 1, file.b.size(), f) != file.b.size()) {
        std::fprintf(stderr, "gen_font: cannot write %s\n", path.c_str());
        if (f) std::fclose(f);
        return 1;
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
