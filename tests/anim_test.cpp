// Animation timing without a window: the delay as the file gives it, read
// through LoadTiming, and the frames the ticks then show.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/error.h"
#include "fixtures.h"
#include "log_capture.h"
#include "sim/anim.h"

namespace {

struct DelayCase {
    const char* delay;  // the token as written in the file
    const char* shown;  // the frame index before each tick
};

void PrintTo(const DelayCase& c, std::ostream* out)
{
    *out << c.delay;
}

class Delay : public ::testing::TestWithParam<DelayCase> {
protected:
    TempDir dir;
};

TEST_P(Delay, FramesFollowTheDelayWhateverItsSize)
{
    const std::string path = dir.file("walk.txt");
    WriteTextFile(path, std::string(GetParam().delay) + " 2 a.bmp b.bmp\n");
    Anim anim;
    anim.LoadTiming(path.c_str());
    std::string shown;
    for (size_t t = 0; t < std::string(GetParam().shown).size(); ++t) {
        shown += static_cast<char>('0' + anim.frame);
        anim.Tick();
    }
    EXPECT_EQ(shown, GetParam().shown);
}

// A delay of 0 or less changes the frame on every tick, the most negative
// one as well; the largest one keeps the first frame.
INSTANTIATE_TEST_SUITE_P(Anim, Delay,
                         ::testing::Values(DelayCase{"3", "0001110001"}, DelayCase{"1", "010101"},
                                           DelayCase{"0", "010101"}, DelayCase{"-2", "010101"},
                                           DelayCase{"-2147483648", "0101010"},
                                           DelayCase{"2147483647", "000000"}),
                         [](const auto& info) {
                             std::string delay = info.param.delay;
                             return delay[0] == '-' ? "Minus" + delay.substr(1) : delay;
                         });

// Delays an int cannot hold, and tokens that are not decimal numbers.
TEST(AnimFile, DelaysThatAreNoIntAreRefused)
{
    TempDir dir;
    const std::string path = dir.file("walk.txt");
    for (const char* delay : {"2147483648", "-2147483649", "99999999999999999999", "fast", "0x10", "1e3"}) {
        SCOPED_TRACE(delay);
        WriteTextFile(path, std::string(delay) + " 2 a.bmp b.bmp\n");
        try {
            ReadAnimFile(path.c_str());
            FAIL() << "read";
        } catch (const GameError& error) {
            EXPECT_EQ(error.text, "Failed to load anim file");
        }
    }
}

// Every refusal leaves one line in the log naming the file and what is
// wrong with it; the player's text stays the same.
TEST(AnimFile, RefusalsNameTheFileAndTheReasonInTheLog)
{
    TempDir dir;
    const struct {
        const char* what;
        const char* text;  // nullptr: no file at all
        std::string reason;
    } cases[] = {
        {"missing", nullptr, "No such file or directory"},
        {"empty", "", "the frame delay is missing or not a whole number in range"},
        {"cut after the delay", "45 ", "the frame count is missing or not a whole number in range"},
        {"count not a number", "45 two a.bmp b.bmp", "the frame count is missing or not a whole number in range"},
        {"count zero", "45 0 a.bmp", "the frame count is 0, less than 1"},
        {"count negative", "45 -3 a.bmp", "the frame count is -3, less than 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(std::string(c.what) + ".txt");
        if (c.text)
            WriteTextFile(path, c.text);
        LogCapture log;
        try {
            ReadAnimFile(path.c_str());
            FAIL() << "read";
        } catch (const GameError& error) {
            EXPECT_EQ(error.text, "Failed to load anim file");
        }
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        const std::string expected = ") " + path + ": " + c.reason;
        EXPECT_EQ(LogCapture::Tail(lines[0], expected.size()), expected) << lines[0];
    }

    // A folder opens as a stream; it is still named as one.
    const std::string folder = dir.file("walk.txt");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    LogCapture log;
    EXPECT_THROW(ReadAnimFile(folder.c_str()), GameError);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(") " + folder + ": Is a directory"), std::string::npos) << lines[0];
}

// Without a window the frame images are not loaded, but a list cut short
// is refused all the same, and the log says which file it was.
TEST(AnimFile, TimingOfAShortListIsRefusedWithTheFileNamed)
{
    TempDir dir;
    const std::string path = dir.file("walk.txt");
    WriteTextFile(path, "4 3 a.bmp b.bmp");
    LogCapture log;
    Anim anim;
    try {
        anim.LoadTiming(path.c_str());
        FAIL() << "loaded";
    } catch (const GameError& error) {
        EXPECT_EQ(error.text, "failed to load texture");
    }
    EXPECT_FALSE(anim.loaded);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(") " + path + ": names fewer frame images than its count"), std::string::npos)
        << lines[0];
}

}  // namespace
