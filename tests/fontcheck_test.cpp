#include <gtest/gtest.h>

#include <allegro.h>
#include <sstream>
#include <string>
#include <vector>

#include "datafile_fixtures.h"
#include "fixtures.h"
#include "ui/fontcheck.h"

namespace {

const char* Name(FontFileState state)
{
    switch (state) {
    case FontFileState::Whole:
        return "Whole";
    case FontFileState::Damaged:
        return "Damaged";
    case FontFileState::NotAFont:
        return "NotAFont";
    }
    return "?";
}

class FontCheck : public ::testing::Test {
protected:
    std::string Write(const std::string& bytes)
    {
        std::string path = dir.file("font.dat");
        WriteTextFile(path, bytes);
        return path;
    }
    FontFileState Check(const std::string& bytes) { return CheckFontFile(Write(bytes).c_str()); }

    // What a check that lets a file through promises: Allegro loads it,
    // and text can be drawn with the font.
    void ExpectLoads(const std::string& path)
    {
        DATAFILE* data = load_datafile(path.c_str());
        ASSERT_NE(data, nullptr) << "the check passed a file Allegro does not load";
        ASSERT_EQ(data[0].type, DAT_FONT);
        BITMAP* canvas = create_bitmap_ex(32, 200, 40);
        textout_ex(canvas, static_cast<FONT*>(data[0].dat), "AaBb ~#", 0, 0, makecol32(255, 255, 255), -1);
        destroy_bitmap(canvas);
        unload_datafile(data);
    }

    TempDir dir;
};

// The pixels a glyph of `f` leaves on black, as a row-major mask.
std::vector<bool> InkOf(FONT* f, char c)
{
    char text[2] = {c, '\0'};
    BITMAP* canvas = create_bitmap_ex(32, text_length(f, text), text_height(f));
    clear_to_color(canvas, makecol32(0, 0, 0));
    textout_ex(canvas, f, text, 0, 0, makecol32(255, 255, 255), -1);
    std::vector<bool> ink;
    for (int y = 0; y < canvas->h; ++y)
        for (int x = 0; x < canvas->w; ++x)
            ink.push_back(getpixel(canvas, x, y) != makecol32(0, 0, 0));
    destroy_bitmap(canvas);
    return ink;
}

class ColourFont : public FontCheck, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Depths, ColourFont, ::testing::Values(0, 8, 15, 16, 24, 32),
                         [](const auto& info) { return "Depth" + std::to_string(info.param); });

// The fonts are written by hand, so Allegro itself has the last word on
// the layout: each one loads and draws the glyphs it was made from.
TEST_P(ColourFont, WholeFontPassesAndDrawsItsGlyphs)
{
    const std::string path = Write(DatafileBytes({{DAT_FONT, ColourFontObject(GetParam())}}));
    ASSERT_EQ(Name(CheckFontFile(path.c_str())), std::string("Whole"));
    DATAFILE* data = load_datafile(path.c_str());
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data[0].type, DAT_FONT);
    FONT* loaded = static_cast<FONT*>(data[0].dat);
    EXPECT_TRUE(is_color_font(loaded));
    EXPECT_EQ(text_height(loaded), text_height(font));
    select_palette(default_palette);  // what the 8-bit glyphs' indices mean
    for (char c : {'A', 'g', '~', '#'})
        EXPECT_EQ(InkOf(loaded, c), InkOf(font, c)) << "glyph " << c;
    unselect_palette();
    unload_datafile(data);
}

// Cut at the start of every field and one byte into it: the datafile
// header, the font's range header, each glyph's width, height and pixels,
// up to the last byte. Allegro would read every such file past its end.
TEST_P(ColourFont, EveryCutIsRefused)
{
    std::vector<size_t> fields;
    const std::string whole = DatafileBytes({{DAT_FONT, ColourFontObject(GetParam(), &fields)}});
    std::vector<size_t> cuts;
    for (size_t at = 0; at <= kFirstObjectData; ++at)
        cuts.push_back(at);
    for (size_t field : fields) {
        cuts.push_back(kFirstObjectData + field);
        cuts.push_back(kFirstObjectData + field + 1);
    }
    cuts.push_back(whole.size() - 1);
    std::ostringstream passed;
    for (size_t cut : cuts) {
        if (cut < whole.size() && Check(whole.substr(0, cut)) != FontFileState::Damaged)
            passed << " " << cut;
    }
    EXPECT_EQ(passed.str(), "") << "cuts of " << whole.size() << " bytes not refused";
}

// The menu font the game ships: 32-bit colour glyphs.
TEST_F(FontCheck, ShippedFontPassesAndNoCutOfItDoes)
{
    const std::string whole = ReadTextFile(SOURCE_DIR "/data/font.dat");
    ASSERT_GT(whole.size(), 1000u);
    ASSERT_EQ(Name(Check(whole)), std::string("Whole"));
    ExpectLoads(dir.file("font.dat"));

    // Cuts that once crashed the game or left it hanging, then one every
    // thousand bytes and the last byte.
    std::vector<size_t> cuts = {1298, 95048, 226934, whole.size() - 1};
    for (size_t at = 1000; at < whole.size(); at += 1000)
        cuts.push_back(at);
    std::ostringstream passed;
    for (size_t cut : cuts) {
        if (cut < whole.size() && Check(whole.substr(0, cut)) != FontFileState::Damaged)
            passed << " " << cut;
    }
    EXPECT_EQ(passed.str(), "") << "cuts of " << whole.size() << " bytes not refused";
}

// A glyph deep inside the shipped font claims 35,723 x 35,590 pixels:
// Allegro's bitmap size overflows an int and it writes past the bitmap.
TEST_F(FontCheck, HugeGlyphInTheShippedFontIsRefused)
{
    std::string bytes = ReadTextFile(SOURCE_DIR "/data/font.dat");
    // Walk the one colour range to the 40th glyph's size fields.
    size_t at = kFirstObjectData;
    auto word = [&](size_t pos) {
        return static_cast<unsigned char>(bytes[pos]) << 8 | static_cast<unsigned char>(bytes[pos + 1]);
    };
    ASSERT_EQ(word(at), 0);
    ASSERT_EQ(word(at + 2), 1);
    const int depth = static_cast<unsigned char>(bytes[at + 4]);
    ASSERT_TRUE(depth == 24 || depth == 32) << depth;
    at += 13;
    for (int glyph = 0; glyph < 40; ++glyph)
        at += 4 + static_cast<size_t>(word(at)) * word(at + 2) * 3;
    ASSERT_LT(at + 4, bytes.size());
    bytes[at] = static_cast<char>(35723 >> 8);
    bytes[at + 1] = static_cast<char>(35723 & 0xFF);
    bytes[at + 2] = static_cast<char>(35590 >> 8);
    bytes[at + 3] = static_cast<char>(35590 & 0xFF);
    EXPECT_STREQ(Name(Check(bytes)), "Damaged");
}

// ---------------------------------------------------------------- structure

std::string Range(int kind, long first, long last)
{
    std::string out;
    out.push_back(static_cast<char>(kind));
    PutBigEndian32(out, static_cast<unsigned long>(first));
    PutBigEndian32(out, static_cast<unsigned long>(last));
    return out;
}

std::string Glyph(int w, int h, size_t bytes)
{
    std::string out;
    PutBigEndian16(out, static_cast<unsigned>(w));
    PutBigEndian16(out, static_cast<unsigned>(h));
    return out + std::string(bytes, '\x01');
}

// The ranged format's header followed by the ranges.
std::string Ranged(int ranges, const std::string& body)
{
    std::string out;
    PutBigEndian16(out, 0);
    PutBigEndian16(out, static_cast<unsigned>(ranges));
    return out + body;
}

std::string OldFont(int height, int glyphs, int w, int h)
{
    std::string out;
    PutBigEndian16(out, static_cast<unsigned>(height & 0xFFFF));
    for (int i = 0; i < glyphs; ++i)
        out += height > 0 ? std::string(static_cast<size_t>(height), '\x18') : Glyph(w, h, static_cast<size_t>(w * h));
    return out;
}

std::string Fields(std::initializer_list<unsigned long> words)
{
    std::string out;
    for (unsigned long w : words)
        PutBigEndian32(out, w);
    return out;
}

// A datafile with properties in front of its one font object.
std::string WithProperty(const std::string& name, long size, const std::string& text, const std::string& fontData)
{
    std::string out = Fields({F_NOPACK_MAGIC, DAT_MAGIC, 1, DAT_PROPERTY});
    out += name;
    PutBigEndian32(out, static_cast<unsigned long>(size));
    out += text;
    out += Fields({DAT_FONT, fontData.size(), fontData.size()});
    return out + fontData;
}

const std::string kSmallFont = Ranged(1, Range(32, 65, 66) + Glyph(2, 1, 6) + Glyph(1, 1, 3));

struct StructureCase {
    const char* name;
    std::string bytes;
    FontFileState state;
};

void PrintTo(const StructureCase& c, std::ostream* out)
{
    *out << c.name;
}

class FontStructure : public FontCheck, public ::testing::WithParamInterface<StructureCase> {};

TEST_P(FontStructure, StateAsAllegroWouldReadIt)
{
    const StructureCase& c = GetParam();
    const std::string path = Write(c.bytes);
    EXPECT_STREQ(Name(CheckFontFile(path.c_str())), Name(c.state));
    if (c.state == FontFileState::Whole)
        ExpectLoads(path);
}

using S = FontFileState;
const StructureCase kStructureCases[] = {
    {"SmallColourFont", DatafileBytes({{DAT_FONT, kSmallFont}}), S::Whole},
    {"MonoRange", DatafileBytes({{DAT_FONT, Ranged(1, Range(1, 65, 65) + Glyph(9, 2, 4))}}), S::Whole},
    {"MonoFlag255", DatafileBytes({{DAT_FONT, Ranged(1, Range(255, 65, 65) + Glyph(9, 2, 4))}}), S::Whole},
    {"TwoColourRanges",
     DatafileBytes({{DAT_FONT, Ranged(2, Range(32, 65, 65) + Glyph(1, 1, 3) + Range(16, 97, 97) + Glyph(1, 1, 2))}}),
     S::Whole},
    // Allegro makes a font with no range without giving it a kind.
    {"NoRange", DatafileBytes({{DAT_FONT, Ranged(0, "")}}), S::Damaged},
    {"DepthNotRead", DatafileBytes({{DAT_FONT, Ranged(1, Range(7, 65, 65) + Glyph(1, 1, 3))}}), S::Damaged},
    {"OldPlanarDepth", DatafileBytes({{DAT_FONT, Ranged(1, Range(4, 65, 65) + Glyph(2, 2, 2))}}), S::Damaged},
    // The font takes its last range's kind, and reads the others as that.
    {"MonoThenColour",
     DatafileBytes({{DAT_FONT, Ranged(2, Range(1, 65, 65) + Glyph(8, 1, 1) + Range(32, 66, 66) + Glyph(1, 1, 3))}}),
     S::Damaged},
    {"ColourThenMono",
     DatafileBytes({{DAT_FONT, Ranged(2, Range(32, 66, 66) + Glyph(1, 1, 3) + Range(1, 65, 65) + Glyph(8, 1, 1))}}),
     S::Damaged},
    {"LastBeforeFirst", DatafileBytes({{DAT_FONT, Ranged(1, Range(32, 66, 65) + Glyph(1, 1, 3))}}), S::Damaged},
    {"PastTheLastCharacter", DatafileBytes({{DAT_FONT, Ranged(1, Range(32, 0x110000, 0x110000) + Glyph(1, 1, 3))}}),
     S::Damaged},
    {"NegativeFirst", DatafileBytes({{DAT_FONT, Ranged(1, Range(32, -2, 0) + Glyph(1, 1, 3))}}), S::Damaged},
    {"GlyphAtTheSizeLimit", DatafileBytes({{DAT_FONT, Ranged(1, Range(8, 65, 65) + Glyph(1024, 2, 2048))}}),
     S::Whole},
    {"GlyphOverTheSizeLimit", DatafileBytes({{DAT_FONT, Ranged(1, Range(8, 65, 65) + Glyph(1025, 2, 2050))}}),
     S::Damaged},
    {"GlyphOfGigabytes", DatafileBytes({{DAT_FONT, Ranged(1, Range(32, 65, 65) + Glyph(35723, 35590, 64))}}),
     S::Damaged},
    // Allegro's text drawing runs off through memory on this one.
    {"MonoGlyphOfNoWidth", DatafileBytes({{DAT_FONT, Ranged(1, Range(1, 65, 65) + Glyph(0, 5, 0))}}), S::Damaged},
    {"MonoGlyphOfNoSize", DatafileBytes({{DAT_FONT, Ranged(1, Range(1, 65, 66) + Glyph(0, 0, 0) + Glyph(3, 1, 1))}}),
     S::Whole},
    {"ColourGlyphOfNoWidth", DatafileBytes({{DAT_FONT, Ranged(1, Range(32, 65, 65) + Glyph(0, 5, 0))}}), S::Whole},
    {"GlyphPixelsShort", DatafileBytes({{DAT_FONT, Ranged(1, Range(24, 65, 65) + Glyph(4, 4, 47))}}), S::Damaged},
    // Fonts of Allegro 3: 224 glyphs, whatever the file holds.
    {"OldFixedFont", DatafileBytes({{DAT_FONT, OldFont(8, 224, 0, 0)}}), S::Whole},
    {"OldFixedFontOf95Glyphs", DatafileBytes({{DAT_FONT, OldFont(8, 95, 0, 0)}}), S::Damaged},
    {"OldProportionalFont", DatafileBytes({{DAT_FONT, OldFont(-1, 224, 3, 2)}}), S::Whole},
    {"OldProportionalFontCut", DatafileBytes({{DAT_FONT, OldFont(-1, 223, 3, 2)}}), S::Damaged},
    {"OldProportionalHugeGlyph", DatafileBytes({{DAT_FONT, OldFont(-1, 1, 40000, 40000)}}), S::Damaged},
    // The datafile around the font.
    {"NoObject", DatafileBytes({}), S::NotAFont},
    {"FirstObjectRawData", DatafileBytes({{DAT_DATA, "abc"}, {DAT_FONT, kSmallFont}}), S::NotAFont},
    {"NegativeCount", Fields({F_NOPACK_MAGIC, DAT_MAGIC, 0xFFFFFFF0}), S::Damaged},
    {"CountBeyondTheObjects", DatafileBytes({{DAT_FONT, kSmallFont}}).replace(8, 4, Fields({2})), S::Damaged},
    {"RawDataAfterTheFont", DatafileBytes({{DAT_FONT, kSmallFont}, {DAT_DATA, std::string(100, 'x')}}), S::Whole},
    {"SecondFont", DatafileBytes({{DAT_FONT, kSmallFont}, {DAT_FONT, kSmallFont}}), S::Whole},
    {"SecondFontDamaged", DatafileBytes({{DAT_FONT, kSmallFont}, {DAT_FONT, Ranged(0, "")}}), S::Damaged},
    // Allegro would decode these with readers that trust their headers.
    {"BitmapAfterTheFont", DatafileBytes({{DAT_FONT, kSmallFont}, {DAT_BITMAP, Fields({0x00200002, 0x00020000})}}),
     S::Damaged},
    {"SampleAfterTheFont", DatafileBytes({{DAT_FONT, kSmallFont}, {DAT_SAMPLE, Fields({0x00081F40, 4, 0})}}),
     S::Damaged},
    {"NestedDatafile", DatafileBytes({{DAT_FONT, kSmallFont}, {DAT_FILE, Fields({0})}}), S::Damaged},
    {"ChunkOfNegativeLength",
     Fields({F_NOPACK_MAGIC, DAT_MAGIC, 1, DAT_FONT, 10, 0x80000000}) + kSmallFont, S::Damaged},
    {"ChunkLongerThanTheFile",
     Fields({F_NOPACK_MAGIC, DAT_MAGIC, 1, DAT_FONT, 1000, 1000}) + kSmallFont, S::Damaged},
    {"Property", WithProperty("NAME", 4, "menu", kSmallFont), S::Whole},
    {"PropertyOfNegativeSize", WithProperty("NAME", -1, "", kSmallFont), S::Damaged},
    {"PropertyCut", WithProperty("NAME", 100, "menu", ""), S::Damaged},
    {"NotADatafile", "this is not a datafile\n", S::Damaged},
    {"Empty", "", S::Damaged},
};

INSTANTIATE_TEST_SUITE_P(Fonts, FontStructure, ::testing::ValuesIn(kStructureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Allegro's own packing, of the whole file or of one object. Its unpacker
// leaves part of its window uninitialised, and a damaged packed stream
// copies from there (valgrind showed the check reading such bytes, and the
// font fuzzer a load that then faulted), so packed fonts are refused.
TEST_F(FontCheck, PackedFilesAreRefused)
{
    const std::string object = ColourFontObject(32);
    const std::string path = dir.file("font.dat");
    for (bool packObject : {false, true}) {
        SCOPED_TRACE(packObject ? "object packed" : "file packed");
        PACKFILE* f = pack_fopen(path.c_str(), packObject ? F_WRITE_NOPACK : F_WRITE_PACKED);
        ASSERT_NE(f, nullptr);
        pack_mputl(DAT_MAGIC, f);
        pack_mputl(1, f);
        pack_mputl(DAT_FONT, f);
        PACKFILE* chunk = pack_fopen_chunk(f, packObject);
        pack_fwrite(object.data(), static_cast<long>(object.size()), chunk);
        f = pack_fclose_chunk(chunk);
        pack_fclose(f);
        ASSERT_LT(ReadTextFile(path).size(), object.size()) << "the glyphs' black compresses";
        EXPECT_STREQ(Name(CheckFontFile(path.c_str())), "Damaged");
    }
    // The packed file on which the fuzzer's load faulted.
    EXPECT_STREQ(Name(CheckFontFile(SOURCE_DIR "/tests/data/regress/font/packed-1154-bytes.dat")), "Damaged");
}

}  // namespace
