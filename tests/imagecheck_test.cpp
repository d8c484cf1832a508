/*
 * Checks that CheckImageFile lets through images that Allegro can load and gives a reason for
 * refusing damaged or unsupported ones before load_bitmap sees them. An empty string means no
 * objection, not that the file will load. The helpers build BMP, TGA and PCX files field by field,
 * so that a case can get a single field wrong, and ImageCheck writes the bytes to a temporary
 * directory. The images in the two suites of valid files are also loaded and their pixels
 * compared, and then each shorter cut of them must be refused.
 */
#include <gtest/gtest.h>

#include <allegro.h>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/imagecheck.h"

namespace {

// Puts the low byte first whatever the machine's own order: 0x7C00 becomes 00 7C. The braces make
// a string of exactly two characters, so zero bytes are kept.
std::string Le16(unsigned v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// Negative sizes arrive cast to unsigned: -2 is 0xFFFFFFFE and is written as FE FF FF FF.
std::string Le32(uint32_t v)
{
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

// A Windows BMP: file header, 40-byte info header, palette, pixels.
std::string Bmp(int32_t w, int32_t h, unsigned bits, uint32_t compression, const std::string& palette,
                const std::string& pixels)
{
    // The file header's 14 bytes and the info header's 40 make 54, and the palette pushes the
    // pixels back by its own size. The bit field cases pass their three masks as the palette,
    // since both sit in the same place. Cases that patch the result rely on this layout: the pixel
    // offset is at byte 10 and the header size at byte 14.
    const uint32_t offset = 54 + static_cast<uint32_t>(palette.size());
    return "BM" + Le32(offset + static_cast<uint32_t>(pixels.size())) + Le32(0) + Le32(offset) + Le32(40) +
           Le32(static_cast<uint32_t>(w)) + Le32(static_cast<uint32_t>(h)) + Le16(1) + Le16(bits) +
           Le32(compression) + Le32(static_cast<uint32_t>(pixels.size())) + Le32(2835) + Le32(2835) + Le32(0) +
           Le32(0) + palette + pixels;
}

// An OS/2 BMP: 12-byte info header and 3-byte palette entries.
std::string Os2Bmp(unsigned w, unsigned h, unsigned bits, const std::string& palette, const std::string& pixels)
{
    // The file header's 14 bytes and the info header's 12 make 26.
    const uint32_t offset = 26 + static_cast<uint32_t>(palette.size());
    return "BM" + Le32(offset + static_cast<uint32_t>(pixels.size())) + Le32(0) + Le32(offset) + Le32(12) +
           Le16(w) + Le16(h) + Le16(1) + Le16(bits) + palette + pixels;
}

// `n` palette entries of `entry` bytes each, all grey levels.
std::string Palette(int n, int entry)
{
    // The bytes of an entry are all alike, so the order of the channels does not matter: entry 1
    // is 16, 16, 16. From entry 16 on the levels repeat, since only the low byte is kept.
    std::string out;
    for (int i = 0; i < n; ++i)
        out += std::string(static_cast<size_t>(entry), static_cast<char>(i * 16));
    return out;
}

std::string Tga(int paletteType, int imageType, int colours, int entryBits, unsigned w, unsigned h, int bits,
                int descriptor, const std::string& body)
{
    // The fields add up to the 18-byte header; a palette, if there is one, leads the body. A
    // descriptor with 0x20 set puts the top row first, and without it the bottom row comes first.
    std::string out;
    out.push_back(0);  // no image id
    out.push_back(static_cast<char>(paletteType));
    out.push_back(static_cast<char>(imageType));
    out += Le16(0) + Le16(static_cast<unsigned>(colours));
    out.push_back(static_cast<char>(entryBits));
    out += Le16(0) + Le16(0) + Le16(w) + Le16(h);
    out.push_back(static_cast<char>(bits));
    out.push_back(static_cast<char>(descriptor));
    return out + body;
}

// A PCX header; the pixel data and palette follow.
std::string Pcx(int bitsPerPlane, unsigned xmax, unsigned ymax, int planes, unsigned bytesPerLine)
{
    // xmax and ymax are the last column and row and not sizes, so xmax 1 means two pixels across.
    // The zeros at the end fill the header up to 128 bytes.
    std::string out = {10, 5, 1, static_cast<char>(bitsPerPlane)};
    out += Le16(0) + Le16(0) + Le16(xmax) + Le16(ymax) + Le16(72) + Le16(72) + std::string(48, '\0');
    out.push_back(0);
    out.push_back(static_cast<char>(planes));
    out += Le16(bytesPerLine) + Le16(1) + std::string(58, '\0');
    return out;
}

// Takes zero bytes too, which would end a string built from a plain literal.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

class ImageCheck : public ::testing::Test {
protected:
    // Allegro picks its loader by the extension, so the name decides how the bytes are read. The
    // cut loops write to one name again and again, each time replacing the file.
    std::string Write(const std::string& bytes, const std::string& name)
    {
        std::string path = dir.file(name);
        WriteTextFile(path, bytes);
        return path;
    }
    TempDir dir;
};

// ---------------------------------------------------------------- valid

// Images written by Allegro itself, as level makers' tools write them:
// true colour and with a palette, in each format the game reads.
struct SavedCase {
    const char* ext;
    int depth;
};

class SavedImage : public ImageCheck, public ::testing::WithParamInterface<SavedCase> {};

INSTANTIATE_TEST_SUITE_P(Formats, SavedImage,
                         ::testing::Values(SavedCase{"bmp", 32}, SavedCase{"bmp", 8}, SavedCase{"pcx", 32},
                                           SavedCase{"pcx", 8}, SavedCase{"tga", 32}, SavedCase{"tga", 8}),
                         [](const auto& info) {
                             return std::string(info.param.ext) + std::to_string(info.param.depth);
                         });

TEST_P(SavedImage, PassesLoadsAsBeforeAndNoCutOfItPasses)
{
    const SavedCase& c = GetParam();
    const std::string path = dir.file(std::string("map.") + c.ext);
    // With a width of 7, the rows of an 8-bit BMP need a padding byte. The 8-bit values are
    // palette indices from 0 to 15, and the 32-bit channels stay within 0 to 255: red reaches 216,
    // green 240, and blue goes down to 135.
    BITMAP* source = create_bitmap_ex(c.depth, 7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            putpixel(source, x, y, c.depth == 8 ? (x * 5 + y) % 16 : makecol32(x * 36, y * 60, 255 - x * 20));
    ASSERT_EQ(save_bitmap(path.c_str(), source, default_palette), 0);
    ASSERT_EQ(CheckImageFile(path.c_str(), kMaxMapSide), "");

    BITMAP* loaded = load_bitmap(path.c_str(), nullptr);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->w, 7);
    ASSERT_EQ(loaded->h, 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            int expected = getpixel(source, x, y);
            // The loaded bitmap has 32-bit pixels even for a palette image, so the index has to go
            // through the palette first. Palette channels have 6 bits, which _rgb_scale_6 widens
            // to 0 to 255.
            if (c.depth == 8)
                expected = makecol32(_rgb_scale_6[default_palette[expected].r],
                                     _rgb_scale_6[default_palette[expected].g],
                                     _rgb_scale_6[default_palette[expected].b]);
            EXPECT_EQ(getpixel(loaded, x, y), expected) << x << "," << y;
        }
    }
    destroy_bitmap(loaded);
    destroy_bitmap(source);

    const std::string whole = ReadTextFile(path);
    std::ostringstream passed;
    // Runs from the empty file to one byte short of the whole. The lengths that pass are
    // collected, so that a failure lists all of them in one message.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        if (CheckImageFile(Write(whole.substr(0, cut), std::string("cut.") + c.ext).c_str(), kMaxMapSide).empty())
            passed << " " << cut;
    }
    EXPECT_EQ(passed.str(), "") << "cuts of " << whole.size() << " bytes not refused";
}

// Layouts Allegro reads that its own writer does not make. Each passes,
// loads at its size, shows its first pixel where it should, and every cut
// of it is refused.
struct LayoutCase {
    const char* name;
    const char* ext;
    std::string bytes;
    int w, h;
    int r, g, b;  // the top-left pixel
};

// gtest calls this to print the parameter, so messages show the case's name and not a dump of the
// object's bytes.
void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.name;
}

class Layout : public ImageCheck, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, PassesLoadsAndNoCutOfItPasses)
{
    const LayoutCase& c = GetParam();
    const std::string name = std::string("image.") + c.ext;
    const std::string path = Write(c.bytes, name);
    ASSERT_EQ(CheckImageFile(path.c_str(), kMaxMapSide), "");
    BITMAP* loaded = load_bitmap(path.c_str(), nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->w, c.w);
    EXPECT_EQ(loaded->h, c.h);
    const int pixel = getpixel(loaded, 0, 0);
    EXPECT_EQ(getr32(pixel), c.r);
    EXPECT_EQ(getg32(pixel), c.g);
    EXPECT_EQ(getb32(pixel), c.b);
    destroy_bitmap(loaded);

    std::ostringstream passed;
    for (size_t cut = 0; cut < c.bytes.size(); ++cut) {
        if (CheckImageFile(Write(c.bytes.substr(0, cut), name).c_str(), kMaxMapSide).empty())
            passed << " " << cut;
    }
    EXPECT_EQ(passed.str(), "") << "cuts of " << c.bytes.size() << " bytes not refused";
}

// Palette entry 1 of Palette() as Allegro reads it: 6 bits a channel.
#define GREY1 _rgb_scale_6[16 >> 2], _rgb_scale_6[16 >> 2], _rgb_scale_6[16 >> 2]
// Each macro stands for three initialisers, r, g and b of a case. Here 0x80 >> 2 is 32, the 6-bit
// level, which the table scales back to 8 bits.
#define GREY80 _rgb_scale_6[0x80 >> 2], _rgb_scale_6[0x80 >> 2], _rgb_scale_6[0x80 >> 2]

// In Bmp4Bit the second row is the top one; its bytes 12 20 hold the indices 1, 2, 2, so the first
// pixel is entry 1. Pcx24Bit stores its line plane by plane: C2 is a run of two, giving FF for red
// and 0 for green and blue. In TgaRunLengthIndexed 81 repeats index 1 twice for the bottom row,
// and 01 brings two single indices, 0 and 1, for the top row, so the first pixel is entry 0,
// black.
const LayoutCase kLayouts[] = {
    // 1 bit: rows of 32 bits, top pixel in the high bit; bottom row first.
    {"Bmp1Bit", "bmp", Bmp(3, 2, 1, 0, Palette(2, 4), Bytes({0x40, 0, 0, 0, 0x80, 0, 0, 0})), 3, 2, GREY1},
    {"Bmp4Bit", "bmp", Bmp(3, 2, 4, 0, Palette(3, 4), Bytes({0x02, 0x10, 0, 0, 0x12, 0x20, 0, 0})), 3, 2, GREY1},
    {"Bmp8Bit", "bmp", Bmp(2, 2, 8, 0, Palette(2, 4), Bytes({0, 1, 0, 0, 1, 0, 0, 0})), 2, 2, GREY1},
    {"Bmp16Bit", "bmp", Bmp(1, 1, 16, 0, "", Le16(0x7C00) + Le16(0)), 1, 1, 255, 0, 0},
    {"Bmp32Bit", "bmp", Bmp(1, 1, 32, 0, "", Bytes({0, 0xFF, 0, 0})), 1, 1, 0, 255, 0},
    {"BmpBitFields565", "bmp", Bmp(1, 1, 16, 3, Le32(0xF800) + Le32(0x7E0) + Le32(0x1F), Le16(0x001F) + Le16(0)),
     1, 1, 0, 0, 255},
    {"BmpBitFields32", "bmp", Bmp(1, 1, 32, 3, Le32(0xFF0000) + Le32(0xFF00) + Le32(0xFF), Bytes({0, 0, 0xFF, 0})),
     1, 1, 255, 0, 0},
    {"Os2Bmp8Bit", "bmp", Os2Bmp(2, 1, 8, Palette(2, 3), Bytes({1, 0, 0, 0})), 2, 1, GREY1},
    {"Pcx24Bit", "pcx", Pcx(8, 1, 0, 3, 2) + Bytes({0xC2, 0xFF, 0xC2, 0, 0xC2, 0}), 2, 1, 255, 0, 0},
    {"TgaRunLength24Bit", "tga", Tga(0, 10, 0, 0, 3, 1, 24, 0x20, Bytes({0x82, 0, 0xFF, 0})), 3, 1, 0, 255, 0},
    {"TgaRunLengthIndexed", "tga",
     Tga(1, 9, 2, 24, 2, 2, 8, 0, Palette(2, 3) + Bytes({0x81, 1, 0x01, 0, 1})), 2, 2, 0, 0, 0},
    {"TgaGrey", "tga", Tga(0, 3, 0, 0, 2, 1, 8, 0x20, Bytes({0x80, 0})), 2, 1, GREY80},
    {"Tga16Bit", "tga", Tga(0, 2, 0, 0, 1, 1, 16, 0, Le16(0x03E0)), 1, 1, 0, 255, 0},
};

INSTANTIATE_TEST_SUITE_P(Formats, Layout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- refused

struct RefusedCase {
    const char* name;
    const char* ext;
    std::string bytes;
    const char* reason;  // a part of the text the log gets
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

class Refused : public ImageCheck, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, BeforeAllegroReadsIt)
{
    const RefusedCase& c = GetParam();
    const std::string path = Write(c.bytes, std::string("image.") + c.ext);
    // An accepted file gives an empty reason, in which the expected text cannot be found, so the
    // one check catches both a file let through and a refusal for the wrong reason.
    const std::string reason = CheckImageFile(path.c_str(), kMaxTextureSide);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << "reason: " << reason;
}

// One row of up to four 8-bit pixels, or of one 24-bit pixel and its padding byte. It must stay
// above kRefused, which copies it at start-up: globals within a file are initialised from top to
// bottom.
const std::string kRow8 = Bytes({0, 0, 0, 0});

// A palette of 2 has the indices 0 and 1, so index 2 is the first one outside. A PCX size is the
// last column plus one: 0xFFFF reads as 65536, and xmax 3 needs 4 bytes a line where the header
// grants 2. The TGA packet 0x82 repeats a pixel three times on lines only two wide.
const RefusedCase kRefused[] = {
    {"NotABmp", "bmp", "this is not an image", "not a BMP"},
    {"BmpHeaderOf108Bytes", "bmp", Bmp(1, 1, 24, 0, "", kRow8).replace(14, 4, Le32(108)), "header of 108"},
    {"BmpNegativeWidth", "bmp", Bmp(-4, 1, 24, 0, "", std::string(12, '\0')), "size -4 x 1"},
    {"BmpZeroHeight", "bmp", Bmp(4, 0, 24, 0, "", ""), "size 4 x 0"},
    // Rows top down: Allegro's loader takes the negative height as a size.
    {"BmpNegativeHeight", "bmp", Bmp(2, -2, 8, 0, Palette(2, 4), Bytes({1, 0, 0, 0, 0, 1, 0, 0})), "size 2 x -2"},
    {"BmpMostNegativeHeight", "bmp", Bmp(1, INT32_MIN, 24, 0, "", kRow8), "size 1 x -2147483648"},
    {"BmpRunLength8", "bmp", Bmp(2, 1, 8, 1, Palette(2, 4), Bytes({2, 1, 0, 1})), "run-length"},
    {"BmpRunLength4", "bmp", Bmp(2, 1, 4, 2, Palette(2, 4), Bytes({2, 0x11, 0, 1})), "run-length"},
    {"BmpCompressionUnknown", "bmp", Bmp(1, 1, 24, 7, "", kRow8), "compression 7"},
    {"Bmp2Bit", "bmp", Bmp(1, 1, 2, 0, Palette(4, 4), kRow8), "2 bits"},
    {"BmpBitFieldsOther", "bmp", Bmp(1, 1, 16, 3, Le32(0xF) + Le32(0xF0) + Le32(0xF00), kRow8), "bit fields"},
    {"BmpIndexPastThePalette", "bmp", Bmp(2, 1, 8, 0, Palette(2, 4), Bytes({1, 2, 0, 0})),
     "colour 2 of a palette of 2"},
    {"BmpPixelOffsetPastTheEnd", "bmp", Bmp(1, 1, 24, 0, "", kRow8).replace(10, 4, Le32(5000)), "cut short"},
    {"PcxTwoBitsPerPlane", "pcx", Pcx(2, 1, 0, 1, 2), "2 bits per plane"},
    {"PcxFourPlanes", "pcx", Pcx(8, 1, 0, 4, 2), "4 planes"},
    {"PcxEmpty", "pcx", Pcx(8, 0xFFFF, 0, 1, 2), "size 65536 x 1"},
    {"PcxLinesShorterThanTheWidth", "pcx", Pcx(8, 3, 0, 1, 2) + Bytes({0xC2, 0}), "shorter than the width"},
    {"PcxWithoutPalette", "pcx", Pcx(8, 1, 0, 1, 2) + Bytes({0xC2, 0}), "palette"},
    {"TgaPaletteOf300Colours", "tga", Tga(1, 1, 300, 24, 1, 1, 8, 0, Palette(300, 3) + Bytes({0})), "300 colours"},
    {"TgaPaletteEntriesOf15Bits", "tga", Tga(1, 1, 2, 15, 1, 1, 8, 0, Palette(2, 2) + Bytes({0})), "15 bits"},
    {"TgaIndexPastThePalette", "tga", Tga(1, 1, 2, 24, 1, 1, 8, 0, Palette(2, 3) + Bytes({2})), "outside its palette"},
    {"TgaRunCrossingTheLine", "tga", Tga(0, 10, 0, 0, 2, 2, 24, 0, Bytes({0x82, 0, 0, 0, 0x80, 0, 0, 0})),
     "crosses the end of a line"},
    {"TgaZeroWidth", "tga", Tga(0, 2, 0, 0, 0, 1, 24, 0, Bytes({0, 0, 0})), "size 0 x 1"},
    {"TgaNoImageData", "tga", Tga(0, 0, 0, 0, 1, 1, 24, 0, Bytes({0, 0, 0})), "type 0"},
    {"TgaPaletteWithTrueColour", "tga", Tga(1, 2, 2, 24, 1, 1, 24, 0, Palette(2, 3) + Bytes({0, 0, 0})),
     "type 2 of 24 bits"},
    {"Lbm", "lbm", "FORM\0\0\0\x30PBM BMHD", "LBM"},
};

INSTANTIATE_TEST_SUITE_P(Images, Refused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// Damaged files that once crashed the game, allocated gigabytes or made
// the loader crawl; see tests/data/regress/image.
TEST_F(ImageCheck, RegressionFilesAreRefused)
{
    const char* const files[] = {
        "cut-pixels.bmp",        // a shipped map cut in its pixel rows
        "negative-width.bmp",    // a width of -18
        "wide-323-bytes.bmp",    // 2,949,146 x 18 pixels in 323 bytes
        "tall-485-bytes.bmp",    // 26 x 5,898,258 pixels in 485 bytes
        "texture-30-bytes.bmp",  // 0 x 4 pixels, 30 bytes
    };
    for (const char* file : files) {
        // SOURCE_DIR has to be defined as a string literal, because it is joined to the path at
        // compile time.
        const std::string path = std::string(SOURCE_DIR "/tests/data/regress/image/") + file;
        EXPECT_NE(CheckImageFile(path.c_str(), kMaxTextureSide), "") << file;
    }
}

// Each limit is the largest side that passes, and only for its use.
TEST_F(ImageCheck, SidesUpToTheLimitPass)
{
    auto wide = [&](int w) {
        // BMP rows fill whole 32-bit words: a width of 33 gives (33 + 31) / 32 * 4 = 8 bytes. One
        // bit per pixel and a single row keep even the widest file small. Each call overwrites
        // wide.bmp, so a path has to be checked before the next call.
        const int stride = (w + 31) / 32 * 4;
        return Write(Bmp(w, 1, 1, 0, Palette(2, 4), std::string(static_cast<size_t>(stride), '\0')), "wide.bmp");
    };
    EXPECT_EQ(CheckImageFile(wide(kMaxMapSide).c_str(), kMaxMapSide), "");
    EXPECT_NE(CheckImageFile(wide(kMaxMapSide + 1).c_str(), kMaxMapSide), "");
    // The same width is refused for a map and passes for a texture, so a caller has to hand over
    // the limit that belongs to its use.
    EXPECT_EQ(CheckImageFile(wide(kMaxMapSide + 1).c_str(), kMaxTextureSide), "");
    EXPECT_EQ(CheckImageFile(wide(kMaxTextureSide).c_str(), kMaxTextureSide), "");
    EXPECT_NE(CheckImageFile(wide(kMaxTextureSide + 1).c_str(), kMaxTextureSide), "");
}

// What no loader of Allegro's reads is left to load_bitmap, which then
// reads nothing and fails.
TEST_F(ImageCheck, FilesNoLoaderTakesAreLeftToAllegro)
{
    // The bytes are a valid BMP, so for map.png and map it is the name alone that keeps the
    // loaders away. An empty answer does not promise an image: code that loads one still has to
    // test the result of load_bitmap for null.
    const std::string bmp = Bmp(1, 1, 24, 0, "", kRow8);
    for (const std::string& path :
         {Write(bmp, "map.png"), Write(bmp, "map"), dir.file("missing.bmp"), dir.path() + "/"}) {
        EXPECT_EQ(CheckImageFile(path.c_str(), kMaxMapSide), "") << path;
        EXPECT_EQ(load_bitmap(path.c_str(), nullptr), nullptr) << path;
    }
}

}  // namespace
