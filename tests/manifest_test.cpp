/*
 * Checks how ReadManifest turns a stream of whitespace-separated tokens into named fields purely
 * by their order. Two single names come first, then a count followed by that many monster
 * animations, seven more single names, and map names up to the end. The text comes from string
 * streams, except where a missing path must raise GameError and leave a line in the log.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "log_capture.h"
#include "sim/manifest.h"

namespace {

TEST(Manifest, TokensTakeTheirMeaningFromTheirPosition)
{
    std::istringstream in("floor wall 2 m0 m1 burst portal virus pill power weak shot a b\n c");
    ManifestNames n = ReadManifest(in);
    EXPECT_EQ(n.floor, "floor");
    EXPECT_EQ(n.wall, "wall");
    EXPECT_EQ(n.monsterAnims, (std::vector<std::string>{"m0", "m1"}));
    EXPECT_EQ(n.burst, "burst");
    EXPECT_EQ(n.portalAnim, "portal");
    EXPECT_EQ(n.virus, "virus");
    EXPECT_EQ(n.pillAnim, "pill");
    EXPECT_EQ(n.powerAnim, "power");
    EXPECT_EQ(n.weakWall, "weak");
    EXPECT_EQ(n.shot, "shot");
    EXPECT_EQ(n.maps, (std::list<std::string>{"a", "b", "c"}));
}

TEST(Manifest, EachMonsterAnimationIsHandedOnBeforeTheNextTokenIsRead)
{
    // Reading m0 leaves the stream at offset 8, so the two characters from offset 6 are the name.
    // Tokens have to follow m2: a name read up to the very end of the text would set eofbit, and
    // tellg would then return -1.
    const std::string text = "f w 3 m0\nm1\tm2 b p";
    std::istringstream in(text);
    std::vector<std::string> seen;
    ReadManifest(in, [&](const std::string& name) {
        // The stream stands right after the name it just gave.
        std::streamoff at = in.tellg();
        EXPECT_EQ(text.substr(at - name.size(), name.size()), name);
        seen.push_back(name);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"m0", "m1", "m2"}));
}

TEST(Manifest, ShortOrBrokenListsLeaveEmptyNames)
{
    // A count of -3 gives no monsters, yet the reading goes on: b is the burst, s the shot and map
    // the one map.
    const struct {
        const char* text;
        size_t monsters;
        const char* burst;
        const char* shot;
        size_t maps;
    } cases[] = {
        // A count that is not a number reads as none and stops the reading.
        {"f w two m0 b p v i o k s map", 0, "", "", 0},
        {"f w -3 b p v i o k s map", 0, "b", "s", 1},
        // Past the end a single empty monster name says so.
        {"f w 1000000000 m0", 2, "", "", 0},
        {"f w 0 b p v", 0, "b", "", 0},
        {"", 0, "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        ManifestNames n = ReadManifest(in);
        EXPECT_EQ(n.monsterAnims.size(), c.monsters);
        EXPECT_EQ(n.burst, c.burst);
        EXPECT_EQ(n.shot, c.shot);
        EXPECT_EQ(n.maps.size(), c.maps);
    }
}

TEST(Manifest, MissingFileIsAnError)
{
    LogCapture log;
    try {
        ReadManifest("/nonexistent/level.txt");
        FAIL() << "read a missing file";
    } catch (const GameError& error) {
        EXPECT_EQ(error.text, "Error opening file");
    }
    const std::vector<std::string> lines = log.Lines();
    // Ends the test when the log is empty, because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(") /nonexistent/level.txt: No such file or directory"), std::string::npos) << lines[0];
}

}  // namespace
