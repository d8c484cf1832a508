// gtest first: the X11 headers behind AllegroGL define clashing macros.
#include <gtest/gtest.h>

#include <allegro.h>
#include <alleggl.h>
#include <string>
#include <vector>

#include "fixtures.h"
#include "gl_probe.h"
#include "menu_fixtures.h"
#include "platform/settings.h"
#include "ui/dialog.h"
#include "ui/global.h"
#include "ui/widget.h"

namespace {

using Events = std::vector<ScriptedKeys::Event>;
const int kClose = ScriptedKeys::kClose;

using DialogTest = MenuFontTest;

// Alpha, a caption, Beta and Gamma, top to bottom in navigation order.
const char* const kNames[] = {"Alpha", "Caption", "Beta", "Gamma"};
// Shares its index with kNames and focusSeen; row 1 is the caption, which no case expects to be
// yellow.
const float kRows[] = {0.4f, 0.2f, 0.0f, -0.2f};

struct NavCase {
    const char* name;
    std::vector<int> heldAtStart;
    // One entry for each wait, holding the keys that go down together: {{KEY_DOWN, KEY_ESC}} is
    // one wait, {{KEY_DOWN}, {KEY_ESC}} is two.
    Events events;
    // Which row is drawn yellow at each wait for a key, the first one
    // after the opening pass.
    std::vector<int> focusSeen;
    // What Run must return: true after Escape or a closed window, false after a selection.
    bool escaped;
    const char* last;
};

// GoogleTest finds this through the type's namespace; without it a failing case would be shown as
// raw bytes.
void PrintTo(const NavCase& c, std::ostream* out)
{
    *out << c.name;
}

class Navigation : public DialogTest, public ::testing::WithParamInterface<NavCase> {};

TEST_P(Navigation, FocusMovesAndTheDialogEnds)
{
    const NavCase& c = GetParam();
    Link alpha(kNames[0], -0.8f, kRows[0], glFont);
    Text caption(kNames[1], -0.8f, kRows[1], glFont);
    Link beta(kNames[2], -0.8f, kRows[2], glFont);
    Link gamma(kNames[3], -0.8f, kRows[3], glFont);
    Dialog dialog;
    dialog.AddWidget(&alpha);
    dialog.AddWidget(&caption);
    dialog.AddWidget(&beta);
    dialog.AddWidget(&gamma);

    ScriptedKeys keys(c.events);
    std::vector<int> seen;
    // Called at a wait, before that wait's event is played, so it sees the outcome of the events
    // so far. For TextSkippedBothWays it sees 0, then 2 after Down, then 0 after Up; Space ends
    // the dialog, so no fourth entry follows.
    keys.OnWait([&](int) {
        // Stays -1 if no label is yellow, which matches no entry of focusSeen, so a pass without a
        // focus fails too.
        int yellowRow = -1;
        for (int row = 0; row < 4; ++row) {
            Ink ink = InkIn(LabelAt(-0.8f, kRows[row]));
            EXPECT_GT(ink.lit(), 0) << kNames[row] << " is drawn on every pass";
            if (ink.yellow > 0) {
                EXPECT_EQ(yellowRow, -1) << "one label at a time is focused";
                yellowRow = row;
            }
        }
        seen.push_back(yellowRow);
    });
    // Has to come before Run, whose opening pass must already act on these keys: with Down held,
    // the first drawing shows row 2.
    for (int scancode : c.heldAtStart)
        key[scancode] = 1;

    EXPECT_EQ(dialog.Run(), c.escaped);
    EXPECT_EQ(seen, c.focusSeen);
    EXPECT_EQ(dialog.Last(), c.last);
    EXPECT_FALSE(keys.RanOut());
    EXPECT_EQ(keys.Played(), static_cast<int>(c.events.size()));
}

// In the first case Up at row 0 stays there, Down passes the caption to 2, the next goes to 3 and
// the last stays, giving 0, 0, 2, 3, 3. Up and Down together lead to 2 only if Up is applied
// first; the other way round would end back on 0. Down with Escape is never drawn, so only Last
// shows the move to Beta.
const NavCase kNavCases[] = {
    {"NoWrapAroundAtEitherEnd", {}, {{KEY_UP}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}},
     {0, 0, 2, 3, 3}, false, "Gamma"},
    {"TextSkippedBothWays", {}, {{KEY_DOWN}, {KEY_UP}, {KEY_SPACE}}, {0, 2, 0}, false, "Alpha"},
    {"UpAppliedBeforeDown", {}, {{KEY_UP, KEY_DOWN}, {KEY_ESC}}, {0, 2}, true, "Beta"},
    {"EscapeWithDownMovesThenLeaves", {}, {{KEY_DOWN, KEY_ESC}}, {0}, true, "Beta"},
    {"EscapeBeatsSelect", {}, {{KEY_DOWN}, {KEY_ESC, KEY_ENTER}}, {0, 2}, true, "Beta"},
    {"AnyKeyRedrawsAndChangesNothing", {}, {{}, {KEY_LEFT}, {KEY_RIGHT}, {KEY_ENTER}}, {0, 0, 0, 0}, false,
     "Alpha"},
    {"KeysHeldAtTheStartActBeforeTheFirstDrawing", {KEY_DOWN}, {{KEY_ENTER}}, {2}, false, "Beta"},
    {"ClosedWindowCountsAsEscape", {}, {{KEY_DOWN}, {kClose}}, {0, 2}, true, "Beta"},
};

INSTANTIATE_TEST_SUITE_P(Dialog, Navigation, ::testing::ValuesIn(kNavCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, SliderStaysOnEnterAndRightBeatsLeft)
{
    ScopedSettings settings;
    WriteSetting("Music", 10);
    Slider music("Music", -0.8f, 0.0f, 0, 10, glFont);
    Link back("Back", -0.8f, -0.8f, glFont);
    Dialog dialog;
    dialog.AddWidget(&music);
    dialog.AddWidget(&back);

    // Right and Left together must give 9: Right finds no room above 10, then Left takes one off.
    // Left first would give 9 and then 10 again. The closing Enter acts on Back and ends the
    // dialog, so five events make five readings.
    ScriptedKeys keys({{KEY_ENTER}, {KEY_RIGHT, KEY_LEFT}, {KEY_LEFT}, {KEY_DOWN}, {KEY_ENTER}});
    std::vector<int> values;
    keys.OnWait([&](int) {
        values.push_back(music.Value());
        Ink ink = InkIn(LabelAt(-0.8f, 0.0f));
        EXPECT_EQ(ink.yellow > 0, music.Focused());
    });
    EXPECT_FALSE(dialog.Run());
    // Enter on the slider neither ends the dialog nor moves it; Right then
    // Left at the top leaves one below.
    EXPECT_EQ(values, (std::vector<int>{10, 10, 9, 8, 8}));
    EXPECT_EQ(dialog.Last(), "Back");
    EXPECT_FALSE(keys.RanOut());
}

TEST_F(DialogTest, FirstFocusableWidgetGetsTheFocus)
{
    Text caption("SELECT LANGUAGE:", -0.8f, 0.5f, glFont);
    Link english("English", -0.8f, 0.0f, glFont);
    Dialog dialog;
    dialog.AddWidget(&caption);
    dialog.AddWidget(&english);
    // Up from the first link must not reach the caption above it, so the second wait still finds
    // the link focused.
    ScriptedKeys keys({{KEY_UP}, {KEY_ENTER}});
    std::vector<bool> focused;
    keys.OnWait([&](int) { focused.push_back(english.Focused()); });
    EXPECT_FALSE(dialog.Run());
    EXPECT_EQ(focused, (std::vector<bool>{true, true}));
    EXPECT_EQ(dialog.Last(), "English");
}

TEST_F(DialogTest, LastIsTheStoredNameInAnyLanguage)
{
    g_english = false;
    Link link("Continue", -0.8f, 0.0f, glFont);
    Dialog dialog;
    dialog.AddWidget(&link);
    ScriptedKeys keys(Events{{KEY_ENTER}});
    EXPECT_FALSE(dialog.Run());
    EXPECT_EQ(dialog.Last(), "Continue");
}

TEST_F(DialogTest, EmptyDialogReturnsAtOnceWithoutTouchingAnything)
{
    // Depth test off and a grey colour are set up here so that a Run which drew anything would
    // show in the checks below.
    glDisable(GL_DEPTH_TEST);
    glColor4f(0.5f, 0.5f, 0.5f, 1);
    Dialog dialog;
    ScriptedKeys keys(Events{{KEY_ENTER}});
    EXPECT_FALSE(dialog.Run());
    EXPECT_EQ(keys.Played(), 0);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.5f);
    glEnable(GL_DEPTH_TEST);
}

// The matrix and depth test are the dialog's to save and restore; the
// blend function is the caller's.
TEST_F(DialogTest, RestoresTheMatrixAndDepthTestAndWaitsForEnterRelease)
{
    Link link("Play", -0.8f, 0.0f, glFont);
    Dialog dialog;
    dialog.AddWidget(&link);
    glEnable(GL_DEPTH_TEST);
    // A different offset on each axis; OpenGL stores matrices by column, so they come back as
    // m[12], m[13] and m[14].
    glTranslatef(1, 2, 3);
    GLint depthBefore = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);

    ScriptedKeys keys(Events{{KEY_ENTER}});
    keys.HoldFor(60);
    // Both start at values the checks below reject, so a callback that never ran cannot pass for a
    // correct one.
    bool depthDuring = true;
    GLint stackDuring = 0;
    keys.OnWait([&](int) {
        depthDuring = glIsEnabled(GL_DEPTH_TEST);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &stackDuring);
    });
    EXPECT_FALSE(dialog.Run());
    // Returning while Enter is still down would hand it to the next dialog.
    EXPECT_FALSE(key[KEY_ENTER]);

    EXPECT_FALSE(depthDuring);
    EXPECT_EQ(stackDuring, depthBefore + 1);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint depthAfter = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    EXPECT_EQ(depthAfter, depthBefore);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], 1);
    EXPECT_FLOAT_EQ(m[13], 2);
    EXPECT_FLOAT_EQ(m[14], 3);
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_COLOR);
}

}  // namespace
