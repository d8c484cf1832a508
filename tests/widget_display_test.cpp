// gtest first: the X11 headers behind AllegroGL define clashing macros.
#include <gtest/gtest.h>

#include <allegro.h>
#include <alleggl.h>
#include <memory>
#include <string>

#include "fixtures.h"
#include "gl_probe.h"
#include "menu_fixtures.h"
#include "platform/settings.h"
#include "ui/global.h"
#include "ui/widget.h"

namespace {

// The widgets, the expected text and the measured area share this place, so two pictures can be
// compared shape for shape.
const float kX = -0.8f;
const float kY = -0.4f;

class WidgetDrawing : public MenuFontTest {
protected:
    void SetUp() override
    {
        MenuFontTest::SetUp();
        glDisable(GL_DEPTH_TEST);
    }
    void TearDown() override
    {
        // The GL state outlives the test, so the depth test is switched back on before the base
        // class cleans up.
        glEnable(GL_DEPTH_TEST);
        MenuFontTest::TearDown();
    }

    // The text as the font draws it, independent of the widgets.
    static Ink Expected(const std::string& text)
    {
        ClearFrame();
        allegro_gl_printf(glFont, kX, kY, -2.0f, makecol(255, 255, 255), "%s", text.c_str());
        glColor4f(1, 1, 1, 1);
        return InkIn(LabelAt(kX, kY));
    }

    static Ink Drawn(Widget& widget)
    {
        ClearFrame();
        // A colour other than white, so that a widget that leaves the colour as it was fails the
        // check below.
        glColor4f(0.2f, 0.4f, 0.6f, 1);
        widget.Render();
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        for (float c : colour)
            EXPECT_FLOAT_EQ(c, 1.0f) << "the colour is reset to white after drawing";
        return InkIn(LabelAt(kX, kY));
    }

};


// `ops` applied before drawing: F focus, U unfocus, R right, L left.
struct DrawCase {
    const char* name;
    char kind;  // 'L' link, 'T' text, 'S' slider (setting stored under its name)
    const char* widgetName;
    bool english;
    int stored;
    const char* ops;
    const char* expectedText;
    bool yellow;
};

// GoogleTest finds this by the argument's type and shows a failing case by its name instead of its
// bytes.
void PrintTo(const DrawCase& c, std::ostream* out)
{
    *out << c.name;
}

// WidgetDrawing already brings the test base class, so just the parameter interface is added;
// TestWithParam would bring a second one.
class DrawTable : public WidgetDrawing, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawTable, LabelTextAndColour)
{
    const DrawCase& c = GetParam();
    ScopedSettings settings;
    // Stored before the widget is built because a slider reads its value in the constructor. A
    // slider also saves its value when destroyed, and settings, being declared first, outlives the
    // widget.
    WriteSetting(c.widgetName, c.stored);
    g_english = c.english;
    std::unique_ptr<Widget> widget;
    if (c.kind == 'L')
        widget = std::make_unique<Link>(c.widgetName, kX, kY, glFont);
    else if (c.kind == 'T')
        widget = std::make_unique<Text>(c.widgetName, kX, kY, glFont);
    else
        widget = std::make_unique<Slider>(c.widgetName, kX, kY, 0, 10, glFont);
    // For "FR" with 15 stored, F turns the label yellow and R pulls the value down to the maximum
    // of 10, so it reads "Sound: <10>".
    for (const char* op = c.ops; *op; ++op) {
        switch (*op) {
        case 'F': widget->GetFocus(); break;
        case 'U': widget->LoseFocus(); break;
        case 'R': widget->Right(); break;
        case 'L': widget->Left(); break;
        }
    }

    Ink drawn = Drawn(*widget);
    Ink expected = Expected(c.expectedText);
    // Two empty pictures would match as well, so the expected one must hold some ink.
    ASSERT_GT(expected.lit(), 0);
    // The shape leaves colour out: the expected text is drawn in white, yet has to match a yellow
    // label too.
    EXPECT_TRUE(drawn.shape == expected.shape) << "the label does not read \"" << c.expectedText << "\"";
    EXPECT_EQ(drawn.other, 0);
    if (c.yellow) {
        EXPECT_GT(drawn.yellow, 0);
        EXPECT_EQ(drawn.white, 0);
    } else {
        EXPECT_GT(drawn.white, 0);
        EXPECT_EQ(drawn.yellow, 0);
    }
    // Drawing transforms a copy: the stored name stays as constructed, and
    // drawing again gives the same picture, not a transform of a transform.
    EXPECT_EQ(widget->Name(), c.widgetName);
    EXPECT_TRUE(Drawn(*widget).shape == drawn.shape);
}

const DrawCase kDrawCases[] = {
    {"LinkWhite", 'L', "Options", true, 0, "", "Options", false},
    {"LinkFocusedYellow", 'L', "Options", true, 0, "F", "Options", true},
    {"LinkUnfocusedWhiteAgain", 'L', "Options", true, 0, "FU", "Options", false},
    {"LinkInCapitals", 'L', "Options", false, 0, "F", "OPTIONS", true},
    {"TextNeverFocused", 'T', "The Zombie Virus", true, 0, "FRL", "The Zombie Virus", false},
    {"TextInCapitals", 'T', "The Zombie Virus", false, 0, "", "THE ZOMBIE VIRUS", false},
    {"SliderValue", 'S', "Music", true, 5, "", "Music: <5>", false},
    {"SliderFocused", 'S', "Music", true, 5, "F", "Music: <5>", true},
    {"SliderInCapitals", 'S', "Music", false, 5, "", "MUSIC: <5>", false},
    {"SliderOutOfRangeAsStored", 'S', "Sound", true, 15, "", "Sound: <15>", false},
    {"SliderOutOfRangeRight", 'S', "Sound", true, 15, "FR", "Sound: <10>", true},
    {"SliderOutOfRangeLeft", 'S', "Sound", true, 15, "L", "Sound: <14>", false},
};

// The name fields become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Widgets, DrawTable, ::testing::ValuesIn(kDrawCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
