#include "ui/fontcheck.h"

#include <allegro.h>
#include <cstdint>

namespace {

// Glyph counts of the two font formats older than the ranged one: Allegro
// reads this many glyphs whatever the file holds.
const long kFixedFontGlyphs = 224;
const long kProportionalFontGlyphs = 224;
const long kLastCharacter = 0x10FFFF;

// Reads an object's data as Allegro's readers do, counting the bytes, so
// the rest of the object can be checked to be there too.
class Data {
public:
    explicit Data(PACKFILE* f) : f_(f) {}
    int Byte()
    {
        int c = pack_getc(f_);
        read_ += c != EOF;
        return c;
    }
    // Big-endian, as the datafile stores numbers; EOF when cut short.
    long Word() { return Number(2); }
    long Long() { return Number(4); }
    bool Skip(long bytes)
    {
        char buffer[4096];
        while (bytes > 0) {
            long step = bytes < static_cast<long>(sizeof buffer) ? bytes : static_cast<long>(sizeof buffer);
            long got = pack_fread(buffer, step, f_);
            read_ += got;
            if (got != step)
                return false;
            bytes -= step;
        }
        return true;
    }
    long Read() const { return read_; }

private:
    long Number(int bytes)
    {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            int c = Byte();
            if (c == EOF)
                return EOF;
            value = value << 8 | static_cast<uint32_t>(c);
        }
        // pack_mgetl gives the bits as a signed 32-bit number.
        return bytes == 4 ? static_cast<int32_t>(value) : static_cast<long>(value);
    }

    PACKFILE* f_;
    long read_ = 0;
};

// A glyph's width and height; false at the end of the data or when a side
// is out of bounds.
bool GlyphSize(Data& in, long& w, long& h)
{
    w = in.Word();
    h = in.Word();
    return w != EOF && h != EOF && w <= kMaxGlyphSide && h <= kMaxGlyphSide;
}

// Bytes per pixel of a colour glyph as the datafile stores it, or 0 for a
// depth Allegro does not read. 0 is what older grabbers wrote for 8 bits.
long StoredBytesPerPixel(int depth)
{
    switch (depth) {
    case 0:
    case 8:
        return 1;
    case 15:
    case 16:
        return 2;
    case 24:
    case 32:
        return 3;  // r, g, b; the alpha byte only comes with depth -32
    default:
        return 0;
    }
}

bool IsMono(int flag)
{
    return flag == 1 || flag == 255;
}

// The ranged font format: ranges of glyphs, mono (rows of bits) or colour
// (bitmaps of one depth).
bool RangedFontWhole(Data& in)
{
    long ranges = in.Word();
    if (ranges == EOF || ranges < 1)
        return false;
    int firstKind = -1;
    for (long r = 0; r < ranges; ++r) {
        int kind = in.Byte();
        if (kind == EOF)
            return false;
        bool mono = IsMono(kind);
        if (!mono && StoredBytesPerPixel(kind) == 0)
            return false;
        // Allegro gives the whole font the kind of its last range and
        // treats every range as that kind.
        if (firstKind == -1)
            firstKind = mono;
        else if (firstKind != mono)
            return false;
        long first = in.Long();
        long last = in.Long();
        if (first < 0 || last < first || last > kLastCharacter)
            return false;
        for (long c = first; c <= last; ++c) {
            long w, h;
            if (!GlyphSize(in, w, h))
                return false;
            // Allegro draws a mono glyph of no width but some height by
            // running through memory until it faults.
            if (mono && w == 0 && h > 0)
                return false;
            if (!in.Skip(mono ? (w + 7) / 8 * h : w * h * StoredBytesPerPixel(kind)))
                return false;
        }
    }
    return true;
}

// A FONT object's data, read the way Allegro's font reader reads it.
bool FontDataWhole(Data& in)
{
    long word = in.Word();
    if (word == EOF)
        return false;
    short height = static_cast<short>(word);
    if (height > 0)  // fixed 8 pixels wide, one byte a row
        return height <= kMaxGlyphSide && in.Skip(kFixedFontGlyphs * height);
    if (height < 0) {  // 8-bit bitmaps
        for (long c = 0; c < kProportionalFontGlyphs; ++c) {
            long w, h;
            if (!GlyphSize(in, w, h) || !in.Skip(w * h))
                return false;
        }
        return true;
    }
    return RangedFontWhole(in);
}

// Object types Allegro decodes with a reader of its own. Any other type is
// kept as raw bytes.
bool DecodedByAllegro(long type)
{
    static const long kDecoded[] = {
        DAT_FILE,       DAT_SAMPLE,   DAT_MIDI,      DAT_PATCH, DAT_FLI,    DAT_BITMAP,
        DAT_RLE_SPRITE, DAT_C_SPRITE, DAT_XC_SPRITE, DAT_PALETTE,
    };
    for (long t : kDecoded) {
        if (type == t)
            return true;
    }
    return false;
}

// Allegro's unpacker leaves part of its window uninitialised, and a
// damaged packed stream copies from it: the check and the loader would
// then read different bytes from one file, so no promise could hold.
// Packed fonts are refused; the game's font and the grabber's default are
// not packed.
bool Packed(const PACKFILE* f)
{
    return (f->normal.flags & PACKFILE_FLAG_PACK) != 0;
}

// One object's data, opened as Allegro opens it: a chunk whose length the
// file gives, unpacked on the way if the object was packed on its own. It
// must be there to its last byte.
bool ObjectWhole(PACKFILE* f, long type)
{
    if (type != DAT_FONT && DecodedByAllegro(type))
        return false;
    PACKFILE* chunk = pack_fopen_chunk(f, FALSE);
    if (!chunk)
        return false;
    if (Packed(chunk)) {
        pack_fclose_chunk(chunk);
        return false;
    }
    const long length = chunk->normal.todo;
    Data in(chunk);
    bool whole = length >= 0 && (type != DAT_FONT || FontDataWhole(in)) && in.Read() <= length &&
                 in.Skip(length - in.Read());
    pack_fclose_chunk(chunk);
    return whole;
}

}  // namespace

FontFileState CheckFontFile(const char* path)
{
    PACKFILE* f = pack_fopen(path, F_READ_PACKED);
    if (!f)
        return FontFileState::Damaged;
    if (Packed(f)) {
        pack_fclose(f);
        return FontFileState::Damaged;
    }
    Data in(f);
    FontFileState state = FontFileState::Whole;
    long count = 0;
    if (in.Long() != DAT_MAGIC || (count = in.Long()) < 0)
        state = FontFileState::Damaged;
    else if (count == 0)
        state = FontFileState::NotAFont;
    for (long i = 0; i < count && state == FontFileState::Whole; ++i) {
        long type = in.Long();
        while (type == DAT_PROPERTY) {
            in.Long();  // which property
            long size = in.Long();
            if (size < 0 || !in.Skip(size)) {
                type = EOF;
                break;
            }
            type = in.Long();
        }
        if (type == EOF)
            state = FontFileState::Damaged;  // NOLINT(bugprone-branch-clone): the reasons differ, the verdict not
        else if (i == 0 && type != DAT_FONT)
            state = FontFileState::NotAFont;
        else if (!ObjectWhole(f, type))
            state = FontFileState::Damaged;
    }
    pack_fclose(f);
    return state;
}
