// The checker's picture of a map, read back from the PNG it writes: small
// maps and a level list built in a scratch folder, the picture decoded by
// a reader of its own and looked at where the start, the portal, a soul's
// sight and the automatic player's way must show.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/raster.h"
#include "render.h"
#include "sim/legend.h"

// Beside the colour's own type, where the test macros find them.
bool operator==(const LegendColour& a, const LegendColour& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
bool operator!=(const LegendColour& a, const LegendColour& b) { return !(a == b); }
std::ostream& operator<<(std::ostream& out, const LegendColour& c)
{
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

namespace {

const LegendColour kWhite{255, 255, 255};

LegendColour ColourOf(char c)
{
    switch (c) {
    case '#': return kLegendWall;
    case '=': return kLegendWeakWall;
    case '@': return kLegendStart;
    case 'c': return kLegendChaser;
    case 's': return kLegendShooter;
    case 'O': return kLegendPortal;
    case '~': return kLegendInfected;
    default: return kWhite;
    }
}

void WriteMap(const std::string& path, const std::vector<std::string>& rows)
{
    int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    std::vector<uint8_t> rgb;
    for (const std::string& row : rows)
        for (char c : row) {
            LegendColour p = ColourOf(c);
            rgb.insert(rgb.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b)});
        }
    ASSERT_TRUE(writeBmp24Raw(path, w, h, rgb)) << path;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

uint32_t Big(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint32_t(uint8_t(s[at + 3]));
}

// A reader for what the checker writes, and only that: 8-bit RGBA, not
// interlaced, every row unfiltered. Every chunk's checksum is checked.
struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    LegendColour At(int x, int y) const
    {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

std::string ReadPng(const std::string& path, Png& png)
{
    const std::string file = ReadAll(path);
    if (file.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0)
        return "no PNG signature";
    std::string idat;
    bool header = false, end = false;
    for (size_t at = 8; !end;) {
        if (at + 12 > file.size())
            return "the file ends inside a chunk";
        const uint32_t length = Big(file, at);
        const std::string type = file.substr(at + 4, 4);
        if (at + 12 + length > file.size())
            return "chunk " + type + " runs past the end";
        const std::string data = file.substr(at + 8, length);
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + at + 4), length + 4);
        if (crc != Big(file, at + 8 + length))
            return "chunk " + type + " has a wrong checksum";
        if (type == "IHDR") {
            if (length != 13 || data[8] != 8 || data[9] != 6 || data[10] != 0 || data[11] != 0 || data[12] != 0)
                return "not an 8-bit RGBA image without interlacing";
            png.width = static_cast<int>(Big(data, 0));
            png.height = static_cast<int>(Big(data, 4));
            header = true;
        } else if (type == "IDAT") {
            idat += data;
        } else if (type == "IEND") {
            end = true;
        }
        at += 12 + length;
    }
    if (!header)
        return "no IHDR";
    const size_t stride = static_cast<size_t>(png.width) * 4 + 1;
    std::vector<uint8_t> raw(stride * png.height + 1);
    uLongf size = raw.size();
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK)
        return "the image data do not inflate";
    if (size != stride * png.height)
        return "the image data are " + std::to_string(size) + " bytes, not " + std::to_string(stride * png.height);
    for (int y = 0; y < png.height; ++y) {
        if (raw[y * stride] != 0)
            return "row " + std::to_string(y) + " is filtered";
        png.rgba.insert(png.rgba.end(), raw.begin() + static_cast<std::ptrdiff_t>(y * stride + 1),
                        raw.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
    }
    return "";
}

// A room with the start at (2,2) facing down the map, a chaser in the same
// row that sees the start, one behind walls that does not, and the portal
// at the end of a dead end reached from (14,6) only.
const std::vector<std::string> kRoom = {
    "################",
    "#..............#",
    "#.@..........c.#",
    "#..............#",
    "#..............#",
    "#......#####...#",
    "#......#c..#...#",
    "#..........#.#O#",
    "################",
};

// A corridor of green floor too long to walk before calmness runs out.
const std::vector<std::string> kGreenCorridor = {
    std::string(44, '#'),
    "#@" + std::string(40, '~') + "O#",
    std::string(44, '#'),
};

const char* const kManifest =
    "data/floor.bmp data/wall.bmp 2 data/chaser.txt data/shooter.txt\n"
    "data/burst.bmp data/portal.txt data/virus.bmp data/pill.txt data/power.txt\n"
    "data/weak.bmp data/shot.bmp data/map.bmp\n";

struct Outcome {
    int status = -1;
    std::string out, err;
};

class MapRender : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override
    {
        char tmpl[] = "/tmp/maprender_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(system(("mkdir -p '" + dir + "/data'").c_str()), 0);
        std::vector<uint8_t> px(size_t{48}, 128);
        for (const char* img : {"floor", "wall", "burst", "virus", "weak", "shot", "f0", "f1"})
            ASSERT_TRUE(writeBmp24Raw(dir + "/data/" + img + ".bmp", 4, 4, px));
        for (const char* anim : {"chaser", "shooter", "portal", "pill", "power"})
            ASSERT_TRUE(writeTextFile(dir + "/data/" + anim + ".txt", "8 2 data/f0.bmp data/f1.bmp\n"));
        ASSERT_TRUE(writeTextFile(dir + "/data/level.txt", kManifest));
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }

    // The checker run in `where` (a folder of the scratch folder).
    Outcome Render(const std::string& args, const std::string& where = ".")
    {
        Outcome run;
        std::string command = "cd '" + dir + "/" + where + "' && " + MAPCHECK_BIN + " " + args + " >'" + dir +
                              "/out.txt' 2>'" + dir + "/err.txt'";
        int status = system(command.c_str());
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadAll(dir + "/out.txt");
        run.err = ReadAll(dir + "/err.txt");
        return run;
    }

    void Decode(const std::string& name, Png& png)
    {
        std::string problem = ReadPng(dir + "/" + name, png);
        ASSERT_EQ(problem, "") << name;
    }
};

// Where a point of the map (in tiles) is drawn.
int PixelX(const RenderLayout& at, float x) { return at.mapX + static_cast<int>(std::lround(x * at.scale)); }
int PixelY(const RenderLayout& at, float y) { return at.mapY + static_cast<int>(std::lround(y * at.scale)); }

// How many pixels of tile (x, y) are of one of these colours.
int CountInTile(const Png& png, const RenderLayout& at, int x, int y, std::vector<LegendColour> colours)
{
    int count = 0;
    for (int py = 0; py < at.scale; ++py)
        for (int px = 0; px < at.scale; ++px) {
            LegendColour c = png.At(at.mapX + x * at.scale + px, at.mapY + y * at.scale + py);
            for (const LegendColour& wanted : colours)
                count += c == wanted;
        }
    return count;
}

// How many pixels of the map's part of the picture are of this colour.
int CountInMap(const Png& png, const RenderLayout& at, int w, int h, const LegendColour& colour)
{
    int count = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            count += CountInTile(png, at, x, y, {colour});
    return count;
}

TEST_F(MapRender, ShowsTheStartThePortalWhatSoulsSeeAndTheRoute)
{
    WriteMap(dir + "/data/map.bmp", kRoom);
    Outcome run = Render("--render data/map.bmp room.png");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("room.png: data/map.bmp drawn, 16 x 9 tiles"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("the automatic player reached the portal in"), std::string::npos) << run.out;
    Png png;
    ASSERT_NO_FATAL_FAILURE(Decode("room.png", png));
    const RenderLayout at = LayOutRender(16, 9);
    ASSERT_EQ(png.width, at.width);
    ASSERT_EQ(png.height, at.height);
    const int tile = at.scale * at.scale;

    // The start, and its arrow pointing down the map, not up it.
    EXPECT_EQ(png.At(PixelX(at, 2.5f), PixelY(at, 2.5f)), kLegendStart);
    EXPECT_EQ(png.At(PixelX(at, 2.5f), PixelY(at, 3.3f)), kLegendStart);
    EXPECT_NE(png.At(PixelX(at, 2.5f), PixelY(at, 1.7f)), kLegendStart);
    EXPECT_EQ(png.At(PixelX(at, 14.5f), PixelY(at, 7.5f)), kLegendPortal);
    EXPECT_EQ(png.At(PixelX(at, 0.5f), PixelY(at, 0.5f)), kLegendWall);

    // The chaser in the start's row sees it: the floor between them and a
    // ring around the soul. The one behind the walls sees nothing.
    EXPECT_EQ(png.At(PixelX(at, 13.5f), PixelY(at, 2.5f)), kLegendChaser);
    EXPECT_EQ(png.At(PixelX(at, 8.5f), PixelY(at, 6.5f)), kLegendChaser);
    const int ring = static_cast<int>(0.45f * at.scale);
    EXPECT_EQ(png.At(PixelX(at, 13.5f) + ring, PixelY(at, 2.5f)), kSightLine);
    EXPECT_NE(png.At(PixelX(at, 8.5f) + ring, PixelY(at, 6.5f)), kSightLine);
    EXPECT_GT(CountInTile(png, at, 8, 2, {kSightTint}), tile / 2);
    EXPECT_EQ(CountInTile(png, at, 5, 4, {kSightTint}), 0);
    EXPECT_EQ(CountInTile(png, at, 6, 5, {kSightTint}), 0);
    EXPECT_EQ(CountInTile(png, at, 8, 4, {kSightTint}), 0);

    // The only way into the portal is through (14,6), so the route went
    // there; the far corner it had no reason to visit stays plain floor.
    EXPECT_GT(CountInTile(png, at, 14, 6, {kRouteTint, kRouteLine}), tile / 2);
    EXPECT_EQ(CountInTile(png, at, 1, 7, {kRouteTint, kRouteLine}), 0);
}

TEST_F(MapRender, DrawsNoRouteWhenTheAutomaticPlayerDoesNotFinish)
{
    WriteMap(dir + "/data/map.bmp", kGreenCorridor);
    Outcome run = Render("--render data/map.bmp corridor.png");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("the automatic player did not finish the map"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("no route drawn"), std::string::npos) << run.out;
    Png png;
    ASSERT_NO_FATAL_FAILURE(Decode("corridor.png", png));
    const RenderLayout at = LayOutRender(44, 3);
    ASSERT_EQ(png.width, at.width);
    EXPECT_EQ(png.At(PixelX(at, 1.5f), PixelY(at, 1.5f)), kLegendStart);
    EXPECT_EQ(png.At(PixelX(at, 20.5f), PixelY(at, 1.5f)), kLegendInfected);
    EXPECT_EQ(CountInMap(png, at, 44, 3, kRouteLine), 0);
    EXPECT_EQ(CountInMap(png, at, 44, 3, kRouteTint), 0);
}

TEST_F(MapRender, WithoutTheGameDataTheMapIsDrawnWithoutARoute)
{
    ASSERT_EQ(system(("mkdir '" + dir + "/elsewhere'").c_str()), 0);
    WriteMap(dir + "/elsewhere/room.bmp", kRoom);
    Outcome run = Render("--render room.bmp room.png", "elsewhere");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("no data/level.txt here, so the automatic player did not play the map"),
              std::string::npos)
        << run.out;
    Png png;
    ASSERT_NO_FATAL_FAILURE(Decode("elsewhere/room.png", png));
    const RenderLayout at = LayOutRender(16, 9);
    EXPECT_GT(CountInTile(png, at, 8, 2, {kSightTint}), at.scale * at.scale / 2);
    EXPECT_EQ(CountInMap(png, at, 16, 9, kRouteLine), 0);
    EXPECT_EQ(CountInMap(png, at, 16, 9, kRouteTint), 0);
}

struct BadCase {
    const char* what;
    std::function<void(const std::string& dir)> prepare;
    const char* args;
    int status;
    const char* said;  // in what the checker printed
};

TEST_F(MapRender, BadInputGetsAClearMessage)
{
    auto text = [](const char* name, const char* contents) {
        return [=](const std::string& dir) { ASSERT_TRUE(writeTextFile(dir + "/" + name, contents)); };
    };
    const BadCase cases[] = {
        {"no such map", nullptr, "--render data/none.bmp out.png", 2,
         "data/none.bmp: error: cannot open it: No such file or directory"},
        {"text named .bmp", text("data/text.bmp", "not a picture\n"), "--render data/text.bmp out.png", 2,
         "data/text.bmp: error: cannot read it as a map"},
        {"truncated map",
         [](const std::string& dir) {
             WriteMap(dir + "/data/whole.bmp", kRoom);
             std::string bytes = ReadAll(dir + "/data/whole.bmp");
             ASSERT_TRUE(writeTextFile(dir + "/data/cut.bmp", bytes.substr(0, bytes.size() / 2)));
         },
         "--render data/cut.bmp out.png", 2, "data/cut.bmp: error: cannot read it as a map"},
        {"format Allegro does not read",
         [](const std::string& dir) {
             ASSERT_TRUE(writePngRgba(dir + "/data/map.png", 2, 2, std::vector<uint8_t>(16, 255)));
         },
         "--render data/map.png out.png", 2, "data/map.png: error: cannot read it as a map: not an image"},
        {"picture in a missing folder", [](const std::string& dir) { WriteMap(dir + "/data/map.bmp", kRoom); },
         "--render data/map.bmp nowhere/out.png", 2, "nowhere/out.png: error: cannot write the picture"},
        {"picture not named", nullptr, "--render data/map.bmp", 2, "usage: mapcheck"},
        {"too many names", nullptr, "--render data/map.bmp out.png more.png", 2, "usage: mapcheck"},
        {"map without a portal",
         [](const std::string& dir) { WriteMap(dir + "/data/map.bmp", {"#####", "#@..#", "#...#", "#####"}); },
         "--render data/map.bmp out.png", 1, "error: no portal"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((dir + "/out.png").c_str());
        if (c.prepare)
            c.prepare(dir);
        Outcome run = Render(c.args);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << run.out << run.err;
        std::ifstream picture(dir + "/out.png");
        // Refused input leaves no picture behind; a map with an error is
        // drawn all the same, for its maker to see why.
        EXPECT_EQ(static_cast<bool>(picture), c.status == 1);
        if (c.status == 1) {
            EXPECT_NE(run.out.find("so the automatic player did not play it"), std::string::npos) << run.out;
            Png png;
            ASSERT_NO_FATAL_FAILURE(Decode("out.png", png));
        }
    }
}

}  // namespace
