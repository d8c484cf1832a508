#include <gtest/gtest.h>

#include <allegro.h>
#include <climits>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/settings.h"
#include "ui/widget.h"

namespace {

// Bounds 0 to 10 as on the options screen; `steps` is read left to right,
// 'R' for Right and 'L' for Left.
struct StepCase {
    const char* name;
    bool stored;  // false: the key is absent from the settings file
    int start;
    const char* steps;
    int expected;
};

class SliderSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(SliderSteps, ClampOnlyTowardTheMove)
{
    const StepCase& c = GetParam();
    ScopedSettings settings;
    if (c.stored)
        WriteSetting("Music", c.start);
    {
        Slider slider("Music", -0.8f, 0.0f, 0, 10, nullptr);
        EXPECT_EQ(slider.Value(), c.stored ? c.start : 0) << "read at construction, never clamped";
        for (const char* s = c.steps; *s; ++s) {
            if (*s == 'R')
                slider.Right();
            else
                slider.Left();
        }
        EXPECT_EQ(slider.Value(), c.expected);
        // Nothing is stored before the slider goes.
        EXPECT_EQ(ReadStoredSetting("Music"), c.stored ? c.start : 0);
    }
    // Destroying the slider saves it, on disk at once, also when untouched.
    std::string file = ReadTextFile(settings.path());
    EXPECT_NE(file.find("Music = " + std::to_string(c.expected)), std::string::npos) << file;
}

const StepCase kStepCases[] = {
    {"AtMaxRightKeeps", true, 10, "R", 10},
    {"AtMaxLeftLowers", true, 10, "L", 9},
    {"AtMinLeftKeeps", true, 0, "L", 0},
    {"AtMinRightRaises", true, 0, "R", 1},
    {"AboveRangeRightPullsToMax", true, 15, "R", 10},
    {"AboveRangeLeftStepsByOne", true, 15, "L", 14},
    {"BelowRangeLeftPullsToMin", true, -3, "L", 0},
    {"BelowRangeRightStepsByOne", true, -3, "R", -2},
    {"EditedHugeValueDoesNotWrap", true, INT_MAX, "R", 10},
    {"EditedHugeNegativeDoesNotWrap", true, INT_MIN, "L", 0},
    {"UntouchedKeepsStored", true, 12, "", 12},
    {"AbsentKeyStartsAtZeroAndIsWritten", false, 0, "", 0},
    {"AbsentKeyRaised", false, 0, "RRR", 3},
    {"ManyStepsStopAtMax", true, 8, "RRRRR", 10},
};

INSTANTIATE_TEST_SUITE_P(Slider, SliderSteps, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Slider, SettingKeyIgnoresCase)
{
    ScopedSettings settings;
    WriteSetting("sound", 4);
    {
        Slider slider("Sound", 0, 0, 0, 10, nullptr);
        EXPECT_EQ(slider.Value(), 4);
        slider.Right();
    }
    EXPECT_EQ(ReadSetting("sound"), 5);
}

// What each kind does with focus and selection, without drawing.
TEST(Widgets, FocusAndSelect)
{
    ScopedSettings settings;
    Link link("Play", 0, 0, nullptr);
    Text text("The Space Virus", 0, 0, nullptr);
    Slider slider("Sensitivity", 0, 0, 0, 10, nullptr);

    EXPECT_FALSE(link.Focused());
    EXPECT_TRUE(link.GetFocus());
    EXPECT_TRUE(link.Focused());
    link.LoseFocus();
    EXPECT_FALSE(link.Focused());
    EXPECT_TRUE(link.Select());

    EXPECT_FALSE(text.GetFocus());
    EXPECT_FALSE(text.Focused());
    text.Left();
    text.Right();
    text.LoseFocus();
    EXPECT_FALSE(text.Focused());
    // A caption that somehow holds the focus ends the dialog like a link.
    EXPECT_TRUE(text.Select());

    EXPECT_FALSE(slider.Focused());
    EXPECT_TRUE(slider.GetFocus());
    EXPECT_TRUE(slider.Focused());
    EXPECT_FALSE(slider.Select()) << "a slider never ends the dialog";
    slider.LoseFocus();
    EXPECT_FALSE(slider.Focused());

    // Used through the base, as the dialog does.
    std::vector<Widget*> all = {&link, &text, &slider};
    EXPECT_EQ(all[0]->Name(), "Play");
    EXPECT_EQ(all[1]->Name(), "The Space Virus");
    EXPECT_EQ(all[2]->Name(), "Sensitivity");
}

}  // namespace
