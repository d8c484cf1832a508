#include <gtest/gtest.h>

#include <allegro.h>
#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/controls.h"
#include "platform/keynames.h"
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

// A row of the Controls screen, as the dialog drives it: Left and Right
// choose a place, select waits, the key the dialog hands over goes there.
// Steps: 'L', 'R', 'S' select, a key name in <> hands that key over
// ("<ESC>", "<0>" for a closed window).
struct RowCase {
    const char* name;
    int action;
    const char* steps;
    std::array<int, kKeysPerAction> keys;  // the action's, after
    uint16_t actionOfSpace;                // who has Space after
};

void PrintTo(const RowCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeyBindingRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(KeyBindingRow, RebindsItsActionWithTheNextKey)
{
    const RowCase& c = GetParam();
    KeyBindings keys = DefaultControls().keys;
    KeyBinding row("Forward", c.action, keys, 0, 0, nullptr);
    EXPECT_TRUE(row.GetFocus());
    for (const char* s = c.steps; *s; ++s) {
        if (*s == 'L') {
            row.Left();
        } else if (*s == 'R') {
            row.Right();
        } else if (*s == 'S') {
            EXPECT_FALSE(row.Select()) << "the screen stays";
            EXPECT_TRUE(row.WaitsForKey());
        } else {
            ASSERT_EQ(*s, '<');
            const char* end = strchr(s, '>');
            std::string name(s + 1, end);
            ASSERT_TRUE(row.WaitsForKey()) << "a key only after select";
            row.TakeKey(name == "0" ? 0 : KeyFromName(name));
            EXPECT_FALSE(row.WaitsForKey());
            s = end;
        }
    }
    EXPECT_EQ(keys.keys[c.action], c.keys);
    EXPECT_EQ(keys.ActionOf(KEY_SPACE), c.actionOfSpace);
}

const RowCase kRowCases[] = {
    {"FirstKeyReplaced", 0, "S<Z>", {KEY_Z, KEY_UP}, ACTION_FIRE},
    {"SecondKeyReplaced", 0, "RS<Z>", {KEY_W, KEY_Z}, ACTION_FIRE},
    {"BackToTheFirst", 0, "RLS<Z>", {KEY_Z, KEY_UP}, ACTION_FIRE},
    {"EscapeKeepsTheKey", 0, "S<ESC>", {KEY_W, KEY_UP}, ACTION_FIRE},
    {"ClosedWindowKeepsTheKey", 0, "S<0>", {KEY_W, KEY_UP}, ACTION_FIRE},
    {"SecondKeyForFire", 6, "RS<LCONTROL>", {KEY_SPACE, KEY_LCONTROL}, ACTION_FIRE},
    {"KeyTakenFromFire", 0, "S<SPACE>", {KEY_SPACE, KEY_UP}, ACTION_FORWARD},
    {"OwnSecondKeyMovesUp", 0, "S<UP>", {KEY_UP, 0}, ACTION_FIRE},
    {"OwnFirstKeyIntoTheSecondPlace", 0, "RS<W>", {KEY_W, 0}, ACTION_FIRE},
    // Then the second place is gone: the next key replaces the first.
    {"PlaceFollowsTheKeys", 0, "RS<W>S<Z>", {KEY_Z, 0}, ACTION_FIRE},
    {"TwoKeysInTurn", 2, "S<Q>RS<LSHIFT>", {KEY_Q, KEY_LSHIFT}, ACTION_FIRE},
};

INSTANTIATE_TEST_SUITE_P(Controls, KeyBindingRow, ::testing::ValuesIn(kRowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Widgets, CommandActsAndKeepsTheScreen)
{
    int ran = 0;
    Command defaults("Defaults", 0, 0, nullptr, [&ran]() { ++ran; });
    EXPECT_TRUE(defaults.GetFocus());
    EXPECT_FALSE(defaults.Select());
    EXPECT_FALSE(defaults.Select());
    EXPECT_EQ(ran, 2);
}

}  // namespace
