// Allegro datafiles written byte by byte, the way the grabber lays them
// out: fonts of every kind Allegro reads, and whole files around them.
#pragma once

#include <allegro.h>

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

inline void PutBigEndian32(std::string& out, unsigned long value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

inline void PutBigEndian16(std::string& out, unsigned value)
{
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
    out.push_back(static_cast<char>(value & 0xFF));
}

// Glyph `c` of Allegro's built-in font on an 8-bit bitmap, ink 1 on 0, as
// wide as the font draws it and `h` high. The caller destroys it.
inline BITMAP* BuiltInGlyph(int c, int h)
{
    char text[2] = {static_cast<char>(c), '\0'};
    BITMAP* glyph = create_bitmap_ex(8, text_length(font, text), h);
    clear_to_color(glyph, 0);
    textout_ex(glyph, font, text, 0, 0, 1, 0);
    return glyph;
}

// The glyphs 32..126 of Allegro's built-in font as the data of a FONT
// object: one mono range, each glyph as width, height and rows of bits,
// leftmost pixel in the top bit.
inline std::string BuiltInFontObject()
{
    std::string out;
    PutBigEndian16(out, 0);  // the ranged font format
    PutBigEndian16(out, 1);  // one range
    out.push_back(1);        // mono
    PutBigEndian32(out, 32);
    PutBigEndian32(out, 126);
    const int h = text_height(font);
    for (int c = 32; c <= 126; ++c) {
        BITMAP* glyph = BuiltInGlyph(c, h);
        const int w = glyph->w;
        PutBigEndian16(out, static_cast<unsigned>(w));
        PutBigEndian16(out, static_cast<unsigned>(h));
        for (int y = 0; y < h; ++y) {
            for (int byte = 0; byte < (w + 7) / 8; ++byte) {
                unsigned bits = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    int x = byte * 8 + bit;
                    if (x < w && getpixel(glyph, x, y))
                        bits |= 0x80u >> bit;
                }
                out.push_back(static_cast<char>(bits));
            }
        }
        destroy_bitmap(glyph);
    }
    return out;
}

// A colour FONT object: the same glyphs 32..126 as bitmaps of the given
// depth, ink (255, 255, 255) on black, index 15 on 0 at depth 8 (and 0,
// which older grabbers wrote for 8). Pixels are stored as Allegro's
// datafile reader takes them: one index byte at 8 bits, a little-endian
// 5.6.5 word at 15 and 16, r, g, b bytes at 24 and 32.
// `boundaries`, if given, receives the offset of every field in the data
// and of the end, so a test can cut the object at each of them.
inline std::string ColourFontObject(int depth, std::vector<size_t>* boundaries = nullptr)
{
    std::string out;
    auto mark = [&] {
        if (boundaries)
            boundaries->push_back(out.size());
    };
    mark();
    PutBigEndian16(out, 0);
    mark();
    PutBigEndian16(out, 1);
    mark();
    out.push_back(static_cast<char>(depth));
    mark();
    PutBigEndian32(out, 32);
    mark();
    PutBigEndian32(out, 126);
    const int h = text_height(font);
    for (int c = 32; c <= 126; ++c) {
        BITMAP* glyph = BuiltInGlyph(c, h);
        const int w = glyph->w;
        mark();
        PutBigEndian16(out, static_cast<unsigned>(w));
        mark();
        PutBigEndian16(out, static_cast<unsigned>(h));
        mark();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                bool ink = getpixel(glyph, x, y) != 0;
                if (depth == 0 || depth == 8) {
                    out.push_back(static_cast<char>(ink ? 15 : 0));
                } else if (depth == 15 || depth == 16) {
                    unsigned word = ink ? 0xFFFF : 0;
                    out.push_back(static_cast<char>(word & 0xFF));
                    out.push_back(static_cast<char>(word >> 8));
                } else {
                    out.append(3, static_cast<char>(ink ? 255 : 0));
                }
            }
        }
        destroy_bitmap(glyph);
    }
    mark();
    return out;
}

struct DatafileObject {
    int type;  // DAT_FONT, DAT_DATA, ...
    std::string data;
};

// Where the first object's data starts in a file from WriteDatafile: the
// packfile and datafile magic, the count, the type and the two sizes.
const size_t kFirstObjectData = 24;

// An uncompressed datafile holding the objects in order, without
// properties.
inline std::string DatafileBytes(const std::vector<DatafileObject>& objects)
{
    std::string out;
    PutBigEndian32(out, F_NOPACK_MAGIC);
    PutBigEndian32(out, DAT_MAGIC);
    PutBigEndian32(out, objects.size());
    for (const DatafileObject& o : objects) {
        PutBigEndian32(out, static_cast<unsigned long>(o.type));
        PutBigEndian32(out, o.data.size());
        PutBigEndian32(out, o.data.size());
        out += o.data;
    }
    return out;
}

inline void WriteDatafile(const std::string& path, const std::vector<DatafileObject>& objects)
{
    std::ofstream file(path, std::ios::binary);
    file << DatafileBytes(objects);
}
