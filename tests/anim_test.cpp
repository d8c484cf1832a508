// Animation timing without a window: the delay as the file gives it, read
// through LoadTiming, and the frames the ticks then show.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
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
        } catch (const char* text) {
            EXPECT_STREQ(text, "Failed to load anim file");
        }
    }
}

}  // namespace
