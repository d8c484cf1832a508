/*
 * Checks Level::LoadBitmapMap by writing small maps, given as rows of characters, to image files
 * and loading them through the level's map reader. One character becomes one pixel and one tile,
 * and the player and objects are placed at tile centres. A load drops the old objects and the exit
 * even when it fails, while the grid changes only once an image has been read. Failures raise
 * GameError with one and the same text, so the cause is looked for in the captured log.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/error.h"
#include "fixtures.h"
#include "log_capture.h"
#include "platform/mapfiles.h"
#include "sim/level.h"

namespace {

// Every map is read back from each format the level makers may use.
class MapLoad : public ::testing::TestWithParam<const char*> {
protected:
    // Draws the rows in the format under test: the parameter is the file extension. A test that
    // loads two maps gives them different names, as both files go into the same folder.
    std::string Write(const std::vector<std::string>& rows, const std::string& name = "map")
    {
        std::string path = dir.file(name + GetParam());
        WriteMapImage(path, rows);
        return path;
    }

    // The level only holds a pointer to the reader, and without one every load ends in an error,
    // as the test after the fixture shows.
    void SetUp() override { level.mapReader = &SharedMapFiles(); }

    TempDir dir;
    Level level;
};

INSTANTIATE_TEST_SUITE_P(Formats, MapLoad, ::testing::Values(".bmp", ".pcx", ".tga"));

// A world nobody gave a way to read files loads no map, and says why.
TEST(MapLoadWithoutReader, IsAnErrorOpeningTheFile)
{
    Level level;
    // An object and an exit are put in first, so that the checks at the end can tell that the
    // failed load cleared them.
    level.objects.push_back(Object());
    level.hasExit = true;
    LogCapture log;
    try {
        level.LoadBitmapMap("data/map01.bmp");
        FAIL() << "loaded";
    } catch (const GameError& error) {
        EXPECT_EQ(error.text, "Error opening file");
    }
    EXPECT_TRUE(level.objects.empty());
    EXPECT_FALSE(level.hasExit);
    std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("data/map01.bmp: the world was given no way to read map files"), std::string::npos)
        << lines[0];
}

TEST_P(MapLoad, WalledCellWithStartInTheMiddle)
{
    level.LoadBitmapMap(Write({"###", "#@#", "###"}).c_str());
    ASSERT_EQ(level.width, 3);
    ASSERT_EQ(level.height, 3);
    ASSERT_EQ(level.tiles.size(), 9u);
    // Tiles are stored row by row, so the middle one has index 1 * 3 + 1 = 4.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(level.tiles[i].type, i == 4 ? TILE_FLOOR : TILE_WALL) << "tile " << i;
    EXPECT_TRUE(level.objects.empty());
    EXPECT_FALSE(level.hasExit);
    // The start pixel is at column 1, row 1, and half a tile is added on both axes.
    EXPECT_FLOAT_EQ(level.playerX, 1.5f);
    EXPECT_FLOAT_EQ(level.playerY, 1.5f);
}

TEST_P(MapLoad, TilesFollowTheLegend)
{
    // Columns: breakable wall, white (outside the legend), grey, infected,
    // start, each object colour. None of the floor kinds is infected but 'v'.
    level.LoadBitmapMap(Write({"%w.v@MSPcu"}).c_str());
    ASSERT_EQ(level.width, 10);
    ASSERT_EQ(level.height, 1);
    EXPECT_EQ(level.tiles[0].type, TILE_WEAK_WALL);
    for (int x = 1; x < 10; ++x) {
        EXPECT_EQ(level.tiles[x].type, TILE_FLOOR) << "column " << x;
        EXPECT_EQ(level.tiles[x].infected, x == 3) << "column " << x;
        // Floor tiles get this timer whether they are infected or not. Column 0 is the wall and
        // stays out of the loop.
        EXPECT_EQ(level.tiles[x].spreadTimer, 30) << "column " << x;
    }
}

TEST_P(MapLoad, ObjectsInScanOrderWithTheirStartingFields)
{
    // A pill above-left of a monster comes first only if its row does.
    level.LoadBitmapMap(Write({
        "......",
        ".....M",
        "......",
        "..c...",
        "S..P.u",
    }).c_str());
    struct Expected {
        int kind;
        float x, y;
        int hits, variant;
    };
    // Rows are scanned from the top and each row from the left, so M in row 1 leads, c in row 3
    // follows, and row 4 gives S, P and u. S is the same kind as M, told apart by variant 1 and by
    // 4 hits instead of 2.
    const Expected expected[] = {
        {KIND_MONSTER, 5.5f, 1.5f, 2, 0}, {KIND_PILL, 2.5f, 3.5f, 2, 0},
        {KIND_MONSTER, 0.5f, 4.5f, 4, 1}, {KIND_PORTAL, 3.5f, 4.5f, 2, 0},
        {KIND_POWERUP, 5.5f, 4.5f, 2, 0},
    };
    // The loop below advances the list iterator once per expected entry, so a shorter list must
    // end the test here.
    ASSERT_EQ(level.objects.size(), std::size(expected));
    auto it = level.objects.begin();
    for (const Expected& e : expected) {
        const Object& o = *it++;
        SCOPED_TRACE(::testing::Message() << "object at " << e.x << "," << e.y);
        EXPECT_EQ(o.kind, e.kind);
        EXPECT_FLOAT_EQ(o.x, e.x);
        EXPECT_FLOAT_EQ(o.y, e.y);
        EXPECT_EQ(o.dx, 0.0f);
        EXPECT_EQ(o.dy, 0.0f);
        EXPECT_EQ(o.hits, e.hits);
        EXPECT_EQ(o.life, 1);
        EXPECT_EQ(o.delay, 0);
        EXPECT_EQ(o.variant, e.variant);
        EXPECT_EQ(o.cooldown, 0);
    }
    EXPECT_TRUE(level.hasExit);
}

TEST_P(MapLoad, LaterStartPixelWins)
{
    // The start at column 2, row 1 is scanned after the one in the corner, which gives 2.5 and
    // 1.5.
    level.LoadBitmapMap(Write({"@..", "..@"}).c_str());
    EXPECT_FLOAT_EQ(level.playerX, 2.5f);
    EXPECT_FLOAT_EQ(level.playerY, 1.5f);
}

TEST_P(MapLoad, SecondMapReplacesTheFirst)
{
    level.LoadBitmapMap(Write({"@P.", "McS", "u.v"}, "first").c_str());
    // Objects added after loading, as play would add them, must go with the old map just like
    // those the map itself placed.
    level.objects.push_back(Object{KIND_BURST, 1.0f, 1.0f, 0.2f, 0.0f, 2, 20, 0, 0, 0});
    level.objects.push_back(Object{KIND_SHOT, 2.0f, 1.0f, 0.0f, 0.1f, 2, 80, 0, 0, 0});
    level.playerAngle = 90.0f;
    level.calmness = 0.25f;

    // No start pixel, no portal: the position stays, the exit goes.
    level.LoadBitmapMap(Write({"#####", "#.c.#"}, "second").c_str());
    EXPECT_EQ(level.width, 5);
    EXPECT_EQ(level.height, 2);
    EXPECT_EQ(level.tiles.size(), 10u);
    ASSERT_EQ(level.objects.size(), 1u);
    EXPECT_EQ(level.objects.front().kind, KIND_PILL);
    EXPECT_FALSE(level.hasExit);
    // Still the centre of the first map's corner tile, where its start pixel was.
    EXPECT_FLOAT_EQ(level.playerX, 0.5f);
    EXPECT_FLOAT_EQ(level.playerY, 0.5f);
    for (const Tile& t : level.tiles)
        EXPECT_FALSE(t.infected);
    // The loader leaves heading and calmness to the progression.
    EXPECT_EQ(level.playerAngle, 90.0f);
    EXPECT_EQ(level.calmness, 0.25f);
}

TEST_P(MapLoad, UnreadableMapClearsObjectsAndExitButKeepsTheGrid)
{
    // The wall at column 1, row 1 is tile 1 * 2 + 1 = 3, which is looked at again after each
    // failed load to show that the grid is still this one.
    level.LoadBitmapMap(Write({"@P", "M#"}).c_str());
    ASSERT_TRUE(level.hasExit);

    const std::string missing = dir.file(std::string("missing") + GetParam());
    const std::string garbage = dir.file(std::string("garbage") + GetParam());
    WriteTextFile(garbage, "this is not an image");
    for (const std::string& path : {missing, garbage}) {
        SCOPED_TRACE(path);
        // Set again for each path, because the failed load before it has already cleared both.
        level.objects.push_back(Object{});
        level.hasExit = true;
        try {
            level.LoadBitmapMap(path.c_str());
            // FAIL returns from the test, so the checks after the catch are reached only when the
            // error was thrown.
            FAIL() << "no error";
        } catch (const GameError& error) {
            EXPECT_EQ(error.text, "Error opening file");
        }
        EXPECT_TRUE(level.objects.empty());
        EXPECT_FALSE(level.hasExit);
        EXPECT_EQ(level.width, 2);
        EXPECT_EQ(level.height, 2);
        EXPECT_EQ(level.tiles[3].type, TILE_WALL);
    }
}

// Damaged map files are refused before Allegro's loader reads them: the
// game's text, the previous grid kept, and a line in the log saying why.
TEST(DamagedMap, IsRefusedWithTheReasonInTheLog)
{
    TempDir dir;
    // One level serves all the paths below, so the 2 by 2 grid of the first map has to outlast
    // every refusal in turn.
    Level level;
    level.mapReader = &SharedMapFiles();
    const std::string first = dir.file("first.bmp");
    WriteMapImage(first, {"@P", "M#"});
    level.LoadBitmapMap(first.c_str());

    const std::string regress = SOURCE_DIR "/tests/data/regress/image/";
    // One row wider than a map may be, and an image format not read.
    const std::string wide = dir.file("wide.bmp");
    WriteMapImage(wide, {std::string(1025, '.')});
    const std::string lbm = dir.file("map.lbm");
    WriteTextFile(lbm, "FORM");
    for (const std::string& path : {regress + "cut-pixels.bmp", regress + "negative-width.bmp",
                                    regress + "wide-323-bytes.bmp", regress + "tall-485-bytes.bmp", wide, lbm}) {
        SCOPED_TRACE(path);
        // A new capture for each path, so that the count of one line covers this load alone.
        LogCapture log;
        try {
            level.LoadBitmapMap(path.c_str());
            FAIL() << "loaded";
        } catch (const GameError& error) {
            EXPECT_EQ(error.text, "Error opening file");
        }
        EXPECT_TRUE(level.objects.empty());
        EXPECT_EQ(level.width, 2);
        EXPECT_EQ(level.height, 2);
        std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(path + ": "), std::string::npos) << lines[0];
    }
}

// Files the image check lets through but Allegro's loader does not read:
// the log names the file and says why.
TEST(UnreadableMap, IsNamedInTheLogWithTheReason)
{
    TempDir dir;
    Level level;
    level.mapReader = &SharedMapFiles();
    const std::string png = dir.file("map.png");
    // Just the eight-byte signature that every PNG file begins with, and no picture after it.
    WriteTextFile(png, "\x89PNG\r\n\x1a\n");
    const std::string folder = dir.file("folder.bmp");
    // A folder named like a map does exist, so its reason must differ from that of a missing file.
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // The name map0 has no extension, yet the log must say that the file is missing rather than
    // complain about its format.
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir.file("missing.bmp"), "No such file or directory"},
        // A manifest cut inside the last map's name.
        {dir.file("map0"), "No such file or directory"},
        {png, "not an image Allegro reads"},
        {folder, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        try {
            level.LoadBitmapMap(c.path.c_str());
            FAIL() << "loaded";
        } catch (const GameError& error) {
            EXPECT_EQ(error.text, "Error opening file");
        }
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        // Comparing the end of the line, not just searching it, makes sure that the reason is the
        // last thing written. The leading bracket and space show that the path is logged exactly
        // as it was passed in, with nothing put before it.
        const std::string expected = ") " + c.path + ": " + c.reason;
        EXPECT_EQ(LogCapture::Tail(lines[0], expected.size()), expected) << lines[0];
    }
}

}  // namespace
