// The map checker against small level sets built in a scratch folder: a
// valid set first, then one broken variant per row of the table.
#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "check.h"
#include "common/raster.h"

namespace {

// Checks the map checker by running CheckManifest on level sets built in a scratch folder and
// comparing the formatted problems with expected text. The fixture's SetUp makes a fresh folder
// holding a valid set and makes it the working directory, so the relative data/ paths in tests,
// manifest and animation files resolve there. Tests then overwrite or delete files before running
// the checker, in process or as a command. Maps are written as rows of characters, which one
// colour table turns into 24-bit, paletted or 16-bit BMPs. The working directory is shared by the
// whole process, so these tests cannot run side by side in threads.
void writeFile(const std::string& path, const std::string& text) { ASSERT_TRUE(writeTextFile(path, text)) << path; }

// The legend colour of a map character (same letters as the campaign sources).
void legendColour(char c, uint8_t p[3]) {
    // White is the fallback: '.' has no case of its own, and neither does a mistyped character,
    // which silently becomes white.
    p[0] = p[1] = p[2] = 255;
    switch (c) {
        case '#': p[0] = p[1] = p[2] = 0; break;
        case '=': p[0] = 128, p[1] = 128, p[2] = 0; break;
        case '@': p[0] = 255, p[1] = 0, p[2] = 255; break;
        case 'c': p[0] = 255, p[1] = 0, p[2] = 0; break;
        case 's': p[0] = 128, p[1] = 0, p[2] = 128; break;
        case 'O': p[0] = 0, p[1] = 0, p[2] = 255; break;
        case '~': p[0] = 0, p[1] = 255, p[2] = 0; break;
        case '?': p[0] = 10, p[1] = 20, p[2] = 30; break;  // not in the legend
    }
}

// A map from rows of legend characters, as a 24-bit BMP.
void writeMap(const std::string& path, const std::vector<std::string>& rows) {
    // The width comes from the first row alone, so rows must not be empty and must all have the
    // same length.
    int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    std::vector<uint8_t> rgb;
    for (const std::string& row : rows)
        for (char c : row) {
            uint8_t p[3];
            legendColour(c, p);
            rgb.insert(rgb.end(), p, p + 3);
        }
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but
    // carries on.
    ASSERT_TRUE(writeBmp24Raw(path, w, h, rgb)) << path;
}

// The same as a paletted 8-bit BMP, saved by Allegro: its palette holds
// 6 bits per channel, so 128 is stored as 32 of 63.
void writeMap8(const std::string& path, const std::vector<std::string>& rows) {
    int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    PALETTE pal;
    // A character's position in this string is its palette index. Rows "#######" and "#@....#"
    // give '#' 0, '@' 1 and '.' 2.
    std::string chars;
    // The depth is given explicitly, so the bitmap has 8 bits per pixel whatever Allegro's current
    // colour depth is.
    BITMAP* b = create_bitmap_ex(8, w, h);
    ASSERT_NE(b, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            char c = rows[y][x];
            size_t i = chars.find(c);
            if (i == std::string::npos) {
                i = chars.size();
                chars += c;
                uint8_t p[3];
                legendColour(c, p);
                // Dividing by 4 takes 0..255 to the palette's 0..63: 255 becomes 63 and 128
                // becomes 32, which the paletted case in the table expects to load as 130.
                pal[i].r = p[0] / 4, pal[i].g = p[1] / 4, pal[i].b = p[2] / 4;
            }
            putpixel(b, x, y, static_cast<int>(i));
        }
    // The palette array starts uninitialised, so the entries without a character are set to black
    // before all of it is saved.
    for (size_t i = chars.size(); i < PAL_SIZE; ++i) pal[i].r = pal[i].g = pal[i].b = 0;
    // EXPECT rather than ASSERT, so that the bitmap is still destroyed when saving fails.
    EXPECT_EQ(save_bitmap(path.c_str(), b, pal), 0) << path;
    destroy_bitmap(b);
}

// The same as a 16-bit BMP (5 bits per channel), written byte by byte.
void writeMap16(const std::string& path, const std::vector<std::string>& rows) {
    int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    // BMP rows are padded to a multiple of 4 bytes: 10 pixels take 20 bytes and need none, 7
    // pixels take 14 and are padded to 16.
    int stride = (w * 2 + 3) / 4 * 4;
    std::string bytes;
    // Appends the low n bytes of v, lowest first, as BMP fields are little-endian: put(54, 4)
    // gives 54, 0, 0, 0.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bytes += static_cast<char>((v >> (8 * i)) & 255);
    };
    bytes += "BM";
    // File header: total size, a reserved zero, and the offset of the pixels, 54 being 14 bytes of
    // file header plus 40 of info header. A 10 x 7 map has 20 * 7 = 140 bytes of pixels, so the
    // size is 194.
    put(54 + stride * h, 4), put(0, 4), put(54, 4);
    // Info header: its own size, width, height, one plane, 16 bits per pixel, no compression, size
    // of the pixel data. Uncompressed 16-bit pixels are read as 5-5-5, which the packing below
    // must match.
    put(40, 4), put(w, 4), put(h, 4), put(1, 2), put(16, 2), put(0, 4), put(stride * h, 4);
    put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    // A positive height in the header means the bottom row is stored first.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            uint8_t p[3];
            legendColour(rows[y][x], p);
            // Dropping the low 3 bits leaves 5 per channel. For 's' (128,0,128) red and blue
            // become 16, packed as 16 * 1024 + 16 = 16400; the table expects 16 to widen to 132,
            // not 128.
            put(((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3), 2);
        }
        put(0, stride - w * 2);
    }
    writeFile(path, bytes);
}

// Fair to a newcomer: three tiles of open floor below the start, and the
// souls further than five tiles from it.
const std::vector<std::string> kGoodMap = {
    "##########",
    "#@.#....c#",
    "#..#.##..#",
    "#..#..#..#",
    "#.....#s.#",
    "#..####.O#",
    "##########",
};

// The number after the wall image says how many monster animations follow, chaser first and
// shooter second. The fixed entries come after them in this order, and whatever follows the shot
// image is a map.
const char* kManifest =
    "data/floor.bmp data/wall.bmp 2 data/chaser.txt data/shooter.txt\n"
    "data/burst.bmp data/portal.txt data/virus.bmp data/pill.txt data/power.txt\n"
    "data/weak.bmp data/shot.bmp data/map.bmp\n";

// SetUp and TearDown must stay repeatable in pairs, because the table test calls them itself
// between its rows.
class MapCheck : public ::testing::Test {
protected:
    // oldDir is the directory to go back to; dir is the scratch folder, which TearDown deletes
    // with all its contents.
    std::string oldDir, dir;

    void SetUp() override {
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldDir = buf;
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/mapcheck_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ASSERT_EQ(system("mkdir -p data"), 0);
        std::vector<uint8_t> px(size_t{48}, 128);  // 4 x 4 pixels, 3 bytes each
        // These names must cover all the images named in kManifest, plus f0 and f1, the frames
        // shared by the animations below.
        for (const char* img : {"floor", "wall", "burst", "virus", "weak", "shot", "f0", "f1"})
            ASSERT_TRUE(writeBmp24Raw(std::string("data/") + img + ".bmp", 4, 4, px));
        // An animation file holds the frame delay, the frame count and that many image names. Two
        // frames is the least the checker accepts for the power-up.
        for (const char* anim : {"chaser", "shooter", "portal", "pill", "power"})
            writeFile(std::string("data/") + anim + ".txt", "8 2 data/f0.bmp data/f1.bmp\n");
        writeMap("data/map.bmp", kGoodMap);
        writeFile("data/level.txt", kManifest);
    }
    void TearDown() override {
        // Leave the folder before deleting it; otherwise the process would stand in a removed
        // directory and the next SetUp could not read its working directory.
        ASSERT_EQ(chdir(oldDir.c_str()), 0);
        ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }
};

TEST_F(MapCheck, ValidSetHasNoProblems) {
    std::vector<Problem> found = CheckManifest("data/level.txt");
    // Warnings fail here too, which HasErrors alone would let through. The broken variants rely on
    // this set giving no problems of its own.
    for (const Problem& p : found) ADD_FAILURE() << FormatProblem(p);
    EXPECT_FALSE(HasErrors(found));
}

struct BrokenCase {
    const char* what;
    std::function<void()> breakIt;
    const char* expectedLine;  // a line of the report must contain this
    // Compared with HasErrors for the whole report, not just for the matching line, so false also
    // means that no other error may appear.
    bool isError;
};

TEST_F(MapCheck, ReportsEachProblemOnALineNamingTheFile) {
    // The rows are captured by value, since the returned function runs long after this call has
    // ended.
    auto map = [](std::vector<std::string> rows) { return [rows] { writeMap("data/map.bmp", rows); }; };
    // Only the two pointers are copied, not the text, so the arguments must outlive the table, as
    // string literals do.
    auto file = [](const char* path, const char* text) { return [=] { writeFile(path, text); }; };
    // Positions are (column,row) from zero. A chaser at (4,4) and a start at (1,1) are 3 tiles
    // apart each way, the root of 18, reported as 4.2; a shooter exactly 5.0 tiles away is still
    // reported. A row may cause further problems besides the expected one, as tiny maps easily do,
    // provided they don't change whether there are errors.
    const BrokenCase cases[] = {
        {"missing image", [] { std::remove("data/floor.bmp"); },
         "data/floor.bmp: error: cannot load image (floor image)", true},
        {"image that is not an image", file("data/shot.bmp", "hello"),
         "data/shot.bmp: error: cannot load image (shot image)", true},
        {"missing animation file", [] { std::remove("data/portal.txt"); },
         "data/portal.txt: error: cannot open animation file", true},
        {"non-numeric frame count", file("data/pill.txt", "8 two data/f0.bmp data/f1.bmp"),
         "data/pill.txt: error: frame count 'two'", true},
        {"zero frame count", file("data/pill.txt", "8 0"), "data/pill.txt: error: frame count '0'", true},
        {"negative frame count", file("data/chaser.txt", "8 -2 data/f0.bmp"),
         "data/chaser.txt: error: frame count '-2'", true},
        {"zero delay", file("data/portal.txt", "0 2 data/f0.bmp data/f1.bmp"),
         "data/portal.txt: error: frame delay '0'", true},
        {"non-numeric delay", file("data/portal.txt", "slow 2 data/f0.bmp data/f1.bmp"),
         "data/portal.txt: error: frame delay 'slow'", true},
        {"too few image names", file("data/shooter.txt", "8 3 data/f0.bmp data/f1.bmp"),
         "data/shooter.txt: error: frame count is 3 but only 2 image names follow", true},
        {"unloadable frame", file("data/chaser.txt", "8 2 data/f0.bmp data/nothere.bmp"),
         "data/chaser.txt: error: cannot load frame image data/nothere.bmp", true},
        {"power-up with one frame", file("data/power.txt", "8 1 data/f0.bmp"),
         "data/power.txt: error: power-up animation needs at least two frames", true},
        {"missing map", [] { std::remove("data/map.bmp"); }, "data/map.bmp: error: cannot load map image", true},
        {"no start", map({"#####", "#..O#", "#####"}), "data/map.bmp: error: no start pixel", true},
        {"two starts", map({"#####", "#@@O#", "#####"}), "data/map.bmp: error: 2 start pixels", true},
        {"no portal", map({"#####", "#@..#", "#####"}), "data/map.bmp: error: no portal (blue", true},
        {"portal walled off", map({"######", "#@.#O#", "######"}),
         "data/map.bmp: error: no portal can be reached from the start", true},
        {"diagonal gap does not count", map({"#####", "#@#.#", "##O.#", "#####"}),
         "data/map.bmp: error: no portal can be reached from the start", true},
        {"shooter with one monster animation",
         [] {
             // The map stays kGoodMap, which has a shooter at (7,4), while this manifest lists the
             // chaser animation only.
             writeFile("data/level.txt",
                       "data/floor.bmp data/wall.bmp 1 data/chaser.txt data/burst.bmp data/portal.txt "
                       "data/virus.bmp data/pill.txt data/power.txt data/weak.bmp data/shot.bmp data/map.bmp");
         },
         "data/map.bmp: error: has shooters (purple) but the manifest lists 1", true},
        {"chaser with no monster animation",
         [] {
             // This map has a chaser but no shooter, so a complaint about monsters can only
             // concern the chaser. With a count of 0 the burst image follows at once.
             writeMap("data/map.bmp", {"######", "#@c.O#", "######"});
             writeFile("data/level.txt",
                       "data/floor.bmp data/wall.bmp 0 data/burst.bmp data/portal.txt data/virus.bmp "
                       "data/pill.txt data/power.txt data/weak.bmp data/shot.bmp data/map.bmp");
         },
         "data/map.bmp: error: has chasers (red)", true},
        {"monster count not a number",
         file("data/level.txt", "data/floor.bmp data/wall.bmp two data/chaser.txt data/shooter.txt"),
         "data/level.txt: error: number of monster animations 'two'", true},
        {"manifest cut short", file("data/level.txt", "data/floor.bmp data/wall.bmp 2 data/chaser.txt "
                                                      "data/shooter.txt data/burst.bmp data/portal.txt"),
         "data/level.txt: error: ends before the virus image", true},
        {"colour outside the legend", map({"######", "#@?.O#", "######"}),
         "data/map.bmp: warning: 1 pixel(s) in colours outside the legend, read as floor; first (2,1) is 10,20,30",
         false},
        {"open edge", map({"######", "#@..O.", "######"}), "data/map.bmp: warning: the edge is open at (5,1)",
         false},
        {"paletted image rounds 128 to 130",
         [] { writeMap8("data/map.bmp", {"#######", "#@....#", "#.....#", "#.....#", "#==O=.#", "#######"}); },
         "data/map.bmp: error: 3 cell(s) meant as breakable wall (128,128,0) load as 130,130,0 and become floor: "
         "(1,4) (2,4) (4,4); the image is paletted",
         true},
        {"16-bit image widens 128",
         [] { writeMap16("data/map.bmp", {"##########", "#@.......#", "#........#", "#........#", "#.......s#",
                                          "#O.......#", "##########"}); },
         "data/map.bmp: error: 1 cell(s) meant as shooter (128,0,128) load as 132,0,132 and become floor: (8,4); "
         "the image has 16-bit pixels",
         true},
        {"start facing a wall", map({"#######", "#.@...#", "#.....#", "#.#####", "#....O#", "#######"}),
         "data/map.bmp: warning: the start (2,1) faces a wall 2 tile(s) away", false},
        {"start at the bottom edge", map({"#####", "#.O.#", "#.@.#", "#####"}),
         "data/map.bmp: warning: the start (2,2) faces a wall 1 tile(s) away", false},
        {"chaser sees the start from close by",
         map({"#########", "#@......#", "#.......#", "#.......#", "#...c...#", "#......O#", "#########"}),
         "data/map.bmp: warning: the chaser at (4,4) sees the start from 4.2 tiles", false},
        {"shooter sees the start from 5 tiles",
         map({"########", "#@.....#", "#......#", "#......#", "#......#", "#......#", "#s....O#", "########"}),
         "data/map.bmp: warning: the shooter at (1,6) sees the start from 5.0 tiles", false},
        {"no maps listed",
         file("data/level.txt", "data/floor.bmp data/wall.bmp 2 data/chaser.txt data/shooter.txt data/burst.bmp "
                                "data/portal.txt data/virus.bmp data/pill.txt data/power.txt data/weak.bmp "
                                "data/shot.bmp"),
         "data/level.txt: warning: lists no maps", false},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp and will run TearDown after the last row, so this
        // order keeps the calls paired and gives each row an unspoilt set.
        TearDown();
        SetUp();
        c.breakIt();
        std::vector<Problem> found = CheckManifest("data/level.txt");
        std::string report;
        bool seen = false;
        // The loop goes on after a match, so that a failure message shows the complete report.
        for (const Problem& p : found) {
            std::string line = FormatProblem(p);
            report += line + "\n";
            seen |= line.find(c.expectedLine) != std::string::npos;
        }
        EXPECT_TRUE(seen) << "expected a line containing: " << c.expectedLine << "\ngot:\n" << report;
        EXPECT_EQ(HasErrors(found), c.isError) << report;
    }
}

TEST_F(MapCheck, BreakableWallsDoNotBlockTheWayToThePortal) {
    // The wall row below the floor opens only at the '=' in (1,5), so the portal at (2,6) is
    // reachable only through a breakable wall. Three floor tiles below the start avoid the
    // facing-wall warning.
    writeMap("data/map.bmp", {"#####", "#.@.#", "#...#", "#...#", "#...#", "#=###", "#.O.#", "#####"});
    std::vector<Problem> found = CheckManifest("data/level.txt");
    for (const Problem& p : found) ADD_FAILURE() << FormatProblem(p);
}

// Souls that are far enough, or cannot see the start through walls (the
// game's line of sight: breakable walls block it too), are fair.
TEST_F(MapCheck, SoulsHiddenOrFarFromTheStartAreFair) {
    // The first two souls are about 4.1 tiles from the start, close enough to be reported if the
    // wall, solid or breakable, did not hide them. The third is in plain sight, but 5 columns and
    // 4 rows away, about 6.4 tiles.
    const std::vector<std::vector<std::string>> fair = {
        {"#########", "#@..#...#", "#...#c..#", "#...#...#", "#.......#", "#......O#", "#########"},
        {"#########", "#@..=...#", "#...=c..#", "#...=...#", "#...=...#", "#...=..O#", "#########"},
        {"##########", "#@.......#", "#........#", "#........#", "#........#", "#.....c..#", "#.......O#",
         "##########"},
    };
    for (const auto& rows : fair) {
        writeMap("data/map.bmp", rows);
        // The third row differs between the maps, so it tells which one failed.
        for (const Problem& p : CheckManifest("data/level.txt")) ADD_FAILURE() << rows[2] << ": " << FormatProblem(p);
    }
}

TEST_F(MapCheck, MissingManifestIsAnError) {
    std::vector<Problem> found = CheckManifest("data/nothing.txt");
    // ASSERT stops the test before found[0] is read from an empty list. It also requires that
    // nothing else is reported once the manifest cannot be opened.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(FormatProblem(found[0]), "data/nothing.txt: error: cannot open the manifest");
}

TEST_F(MapCheck, CommandExitStatusFollowsErrors) {
    // The command inherits the scratch folder as its working directory, so MAPCHECK_BIN must still
    // resolve from there. Only standard output is discarded.
    auto run = [](const std::string& args) {
        int st = system((std::string(MAPCHECK_BIN) + " " + args + " >/dev/null").c_str());
        // system returns a wait status, not the exit code itself; -1 marks a run that did not exit
        // normally and matches none of the expected values.
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    };
    EXPECT_EQ(run("data/level.txt"), 0);
    writeMap("data/map.bmp", {"######", "#@?.O#", "######"});  // a warning only
    EXPECT_EQ(run("data/level.txt"), 0);
    // Without a portal the map has an error, so the status changes from 0 to 1.
    writeMap("data/map.bmp", {"#####", "#@..#", "#####"});
    EXPECT_EQ(run("data/level.txt"), 1);
}

}  // namespace
