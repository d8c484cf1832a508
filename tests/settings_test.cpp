#include <gtest/gtest.h>

#include "fixtures.h"
#include "settings.h"

namespace {

struct VolumeCase {
    int sound;
    int volume;
};

class EffectVolumeTest : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(EffectVolumeTest, SliderStepsClampedToPlaySampleRange)
{
    ScopedSettings settings;
    WriteSetting("sound", GetParam().sound);
    EXPECT_EQ(EffectVolume(), GetParam().volume);
}

INSTANTIATE_TEST_SUITE_P(Steps, EffectVolumeTest,
                         ::testing::Values(VolumeCase{0, 0}, VolumeCase{1, 25}, VolumeCase{5, 128},
                                           VolumeCase{9, 230}, VolumeCase{10, 255}, VolumeCase{12, 255},
                                           VolumeCase{-3, 0}));

TEST(Settings, MissingKeyReadsZeroAndWritesReachTheFileAtOnce)
{
    ScopedSettings settings;
    EXPECT_EQ(ReadSetting("Level"), 0);
    WriteSetting("Level", 3);
    EXPECT_EQ(ReadSetting("level"), 3);  // keys ignore case
    EXPECT_NE(ReadTextFile(settings.path()).find("Level = 3"), std::string::npos);
}

}  // namespace
