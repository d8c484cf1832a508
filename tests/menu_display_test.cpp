// gtest first: the X11 headers behind AllegroGL define clashing macros.
#include <gtest/gtest.h>

#include <allegro.h>
#include <alleggl.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/error.h"
#include "fixtures.h"
#include "gl_probe.h"
#include "menu_fixtures.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/keynames.h"
#include "platform/loop.h"
#include "platform/settings.h"
#include "sim/random.h"
#include "ui/global.h"
#include "ui/menu.h"
#include "ui/widget.h"

namespace {

using Events = std::vector<ScriptedKeys::Event>;
// Lets the tables below list closing the window among the key presses, as an event like any other.
const int kClose = ScriptedKeys::kClose;
const int kAbsent = -1;  // no "Level" key in the settings file

// glGetIntegerv leaves its target alone when it fails, so the value starts at 0, which matches
// none of the blend factors asked for below.
GLint Int(GLenum what)
{
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

// With these factors a black source pixel leaves the frame as it was: 0 + dst * (1 - 0) = dst. A
// full white one replaces it.
bool MenuBlend()
{
    return Int(GL_BLEND_SRC) == GL_ONE && Int(GL_BLEND_DST) == GL_ONE_MINUS_SRC_COLOR;
}

// The alpha blending that Menu has to leave behind, both when it returns and when it throws.
bool GameBlend()
{
    return Int(GL_BLEND_SRC) == GL_SRC_ALPHA && Int(GL_BLEND_DST) == GL_ONE_MINUS_SRC_ALPHA;
}

// Menu runs in a folder of its own whose data/font.dat holds Allegro's
// built-in font, with a settings file of its own.
class MenuTest : public ::testing::Test {
protected:
    // The order matters: the data folder must exist before the file is written into it, and the
    // working directory changes last because the font is then opened by a relative path.
    void SetUp() override
    {
        ASSERT_EQ(mkdir(dir.file("data").c_str(), 0755), 0);
        WriteDatafile(dir.file("data/font.dat"), {{DAT_FONT, BuiltInFontObject()}});
        char buffer[4096];
        // If this fails, oldDir stays empty, which tells TearDown that there is no folder to go
        // back to.
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        oldDir = buffer;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        // Loads the fixture once by itself, so that a badly written datafile is reported here and
        // not as a failure of the menu.
        DATAFILE* data = load_datafile("data/font.dat");
        ASSERT_NE(data, nullptr) << "the fixture is a datafile";
        ASSERT_EQ(data[0].type, DAT_FONT) << "whose first object is a font";
        unload_datafile(data);
        g_english = true;
        // Something neither the menu nor the game uses, to see it is set.
        glBlendFunc(GL_ZERO, GL_ONE);
        // Starts from the identity, so that no transform left by an earlier test moves what the
        // menu draws.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // GoogleTest calls this even after a failed assertion in SetUp, hence the check on oldDir.
    // Working directory, language and blend function belong to the whole process and would
    // otherwise carry over into the next test.
    void TearDown() override
    {
        if (!oldDir.empty() && chdir(oldDir.c_str()) != 0)
            ADD_FAILURE() << "could not go back to " << oldDir;
        g_english = true;
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    // Reads the file anew on each call, so a callback can see what has been saved while the menu
    // is still open.
    std::string SettingsFile() const { return ReadTextFile(settings.path()); }

    TempDir dir;
    ScopedSettings settings;
    std::string oldDir;
};

// The result is 1 for play or continue, -1 for restart and 0 for quitting, be it by the Quit
// entry, Escape or the closed window.
struct ResultCase {
    const char* name;
    bool inGame;
    int storedLevel;
    bool englishBefore;
    Events events;
    int result;
    int levelAfter;  // as read back; kAbsent when the key must stay absent
    bool englishAfter;
};

// GoogleTest finds this overload by the argument's type and prints the case's name; without it a
// failure would show the raw bytes of the struct. The other case types have one for the same
// reason.
void PrintTo(const ResultCase& c, std::ostream* out)
{
    *out << c.name;
}

// MenuTest itself takes no parameter, so plain TEST_F tests can use it; each table-driven group
// adds its own parameter type this way.
class MenuResults : public MenuTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(MenuResults, ChoiceReachesTheCaller)
{
    const ResultCase& c = GetParam();
    // An absent key is not the same as a stored 0: the absent cases check that the menu does not
    // write the key by itself.
    if (c.storedLevel != kAbsent)
        WriteSetting("Level", c.storedLevel);
    g_english = c.englishBefore;
    ScriptedKeys keys(c.events);
    bool blendDuring = true;
    // Folds every wait into one flag that stays false once a screen has been seen with another
    // blend function.
    keys.OnWait([&](int) { blendDuring = blendDuring && MenuBlend(); });

    EXPECT_EQ(Menu(c.inGame), c.result);

    // Together these two demand that the script fits exactly: a menu that wants more input fails
    // the first, one that returns early fails the second.
    EXPECT_FALSE(keys.RanOut());
    EXPECT_EQ(keys.Played(), static_cast<int>(c.events.size()));
    EXPECT_EQ(g_english, c.englishAfter);
    EXPECT_TRUE(blendDuring);
    EXPECT_TRUE(GameBlend()) << "blend function on return";
    std::string file = SettingsFile();
    if (c.levelAfter == kAbsent)
        EXPECT_EQ(file.find("Level"), std::string::npos) << file;
    else
        EXPECT_NE(file.find("Level = " + std::to_string(c.levelAfter)), std::string::npos) << file;
}

const ResultCase kResultCases[] = {
    {"PlayOnFirstStart", false, kAbsent, true, {{KEY_ENTER}, {KEY_ENTER}}, 1, kAbsent, true},
    {"EscapeOnLanguageQuits", false, 3, true, {{KEY_ESC}}, 0, 3, true},
    {"EscapeOnMainMenuQuits", false, 3, true, {{KEY_ENTER}, {KEY_ESC}}, 0, 3, true},
    {"ContinueKeepsTheSavedLevel", false, 3, true, {{KEY_ENTER}, {KEY_ENTER}}, 1, 3, true},
    {"RestartClearsTheSavedLevel", false, 3, true, {{KEY_ENTER}, {KEY_DOWN}, {KEY_ENTER}}, -1, 0, true},
    // Play, Options, Help, Quit: the title is skipped and nothing else is there.
    {"WithoutSavedLevelQuitIsThreeDown", false, 0, true,
     {{KEY_ENTER}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}}, 0, 0, true},
    {"UpFromOptionsIsPlay", false, 0, true, {{KEY_ENTER}, {KEY_DOWN}, {KEY_UP}, {KEY_ENTER}}, 1, 0, true},
    {"PauseMenuSkipsLanguageAndOffersRestart", true, kAbsent, true, {{KEY_DOWN}, {KEY_ENTER}}, -1, 0, true},
    {"PauseMenuContinue", true, 2, true, {{KEY_ENTER}}, 1, 2, true},
    {"PauseMenuEscape", true, 2, true, {{KEY_ESC}}, 0, 2, true},
    {"PauseMenuQuitIsFourDown", true, 2, true,
     {{KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}}, 0, 2, true},
    {"FrenchGivesCapitals", false, 0, true, {{KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}, {KEY_ENTER}}, 1, 0, false},
    {"EnglishAgain", false, 0, false, {{KEY_SPACE}, {KEY_SPACE}}, 1, 0, true},
    {"PauseMenuKeepsTheLanguage", true, 0, false, {{KEY_ENTER}}, 1, 0, false},
    // Music, Sound, Sensitivity, Controls, Accessibility, Display, Back.
    {"BackFromOptionsThenPlay", false, 0, true,
     {{KEY_ENTER}, {KEY_DOWN}, {KEY_ENTER}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN},
      {KEY_ENTER}, {KEY_ENTER}},
     1, 0, true},
    // Up and Down on the help screen keep the focus on Back.
    {"HelpAndBackThenQuit", false, 0, true,
     {{KEY_ENTER}, {KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}, {KEY_UP}, {KEY_DOWN}, {KEY_ENTER}, {KEY_DOWN}, {KEY_DOWN},
      {KEY_DOWN}, {KEY_ENTER}},
     0, 0, true},
    // Closing the window quits from every screen.
    {"CloseOnLanguage", false, 0, true, {{kClose}}, 0, 0, true},
    {"CloseOnMainMenu", false, 0, true, {{KEY_ENTER}, {kClose}}, 0, 0, true},
    {"CloseOnOptions", true, 0, true, {{KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}, {kClose}}, 0, 0, true},
    {"CloseOnHelp", true, 0, true, {{KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}, {kClose}}, 0, 0, true},
};

// The names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Menu, MenuResults, ::testing::ValuesIn(kResultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Options are stored before the main menu comes back, the same whether
// the screen is left with Escape or with Back. The keys are let go slowly:
// the Escape that leaves the options must not also leave the main menu.
struct OptionsCase {
    const char* name;
    Events leave;
};

void PrintTo(const OptionsCase& c, std::ostream* out)
{
    *out << c.name;
}

class OptionsSaved : public MenuTest, public ::testing::WithParamInterface<OptionsCase> {};

TEST_P(OptionsSaved, BeforeTheMainMenuReturns)
{
    // Seven presses of Right take Music from 0 to 7, and one Left takes Sound from 12 to 11.
    // Sensitivity is neither stored nor touched, yet it must be written as 0.
    WriteSetting("Music", 0);
    WriteSetting("Sound", 12);
    Events events = {{KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}};  // Continue, Restart, Options
    for (int i = 0; i < 7; ++i)
        events.push_back({KEY_RIGHT});
    events.push_back({KEY_DOWN});
    events.push_back({KEY_LEFT});
    for (const auto& e : GetParam().leave)
        events.push_back(e);
    // The number of events played when the main menu waits again: 3 + 7 + 1 + 1 = 12, plus those
    // that leave the options, so 13 with Escape.
    const int backOnMain = static_cast<int>(events.size());
    events.push_back({KEY_ENTER});  // Continue

    ScriptedKeys keys(events);
    keys.HoldFor(80);
    std::string fileOnMain;
    // The file is read during that wait, not after Menu returns, since a save made later, on
    // Continue, would look the same by then.
    keys.OnWait([&](int played) {
        if (played == backOnMain)
            fileOnMain = SettingsFile();
    });

    EXPECT_EQ(Menu(true), 1);
    EXPECT_FALSE(keys.RanOut());
    EXPECT_EQ(keys.Played(), static_cast<int>(events.size()));
    for (const char* line : {"Music = 7", "Sound = 11", "Sensitivity = 0"})
        EXPECT_NE(fileOnMain.find(line), std::string::npos) << line << " in\n" << fileOnMain;
    EXPECT_TRUE(GameBlend());
}

const OptionsCase kOptionsCases[] = {
    {"Escape", {{KEY_ESC}}},
    {"Back", {{KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}}},  // past Sensitivity to Back
};

INSTANTIATE_TEST_SUITE_P(Menu, OptionsSaved, ::testing::ValuesIn(kOptionsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What each screen shows, read from the frame: 'Y' a yellow (focused)
// label, 'W' a white one, 'R' one in another colour (a warning), '-'
// nothing, at a point in menu units.
struct Row {
    float x, y;
    char seen;
};

struct LayoutCase {
    const char* name;
    bool inGame;
    int storedLevel;
    Events reach;
    std::vector<Row> rows;
    Events leave;
    const char* controls = "";  // the settings file's [controls] section
};

void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.name;
}

class Layout : public MenuTest, public ::testing::WithParamInterface<LayoutCase> {
protected:
    void TearDown() override
    {
        UseControls(DefaultControls());
        MenuTest::TearDown();
    }
};

TEST_P(Layout, LabelsWhereTheScreenPutsThem)
{
    const LayoutCase& c = GetParam();
    WriteTextFile(settings.path(), "[config]\nLevel = " + std::to_string(c.storedLevel) + "\n\n[controls]\n" +
                                       c.controls);
    settings.Reopen();
    UseControls(ReadControls());
    Events events = c.reach;
    events.insert(events.end(), c.leave.begin(), c.leave.end());
    const int shownAt = static_cast<int>(c.reach.size());
    ScriptedKeys keys(events);
    bool looked = false;
    keys.OnWait([&](int played) {
        if (played != shownAt)
            return;
        looked = true;
        for (const Row& row : c.rows) {
            Ink ink = InkIn(LabelAt(row.x, row.y));
            std::string at = "at (" + std::to_string(row.x) + ", " + std::to_string(row.y) + ")";
            if (row.seen == '-') {
                EXPECT_EQ(ink.lit(), 0) << at;
                continue;
            }
            EXPECT_GE(ink.firstColumn, 2) << at << ": starts where it should";
            EXPECT_LE(ink.firstColumn, 6) << at << ": starts where it should";
            if (row.seen == 'Y') {
                EXPECT_GT(ink.yellow, 0) << at;
                EXPECT_EQ(ink.white, 0) << at;
            } else if (row.seen == 'R') {
                EXPECT_GT(ink.other, 0) << at;
                EXPECT_EQ(ink.white + ink.yellow, 0) << at;
            } else {
                EXPECT_GT(ink.white, 0) << at;
                EXPECT_EQ(ink.yellow, 0) << at;
            }
        }
    });
    EXPECT_EQ(Menu(c.inGame), 0);
    EXPECT_TRUE(looked);
    EXPECT_FALSE(keys.RanOut());
}

const LayoutCase kLayoutCases[] = {
    {"Language", false, 0, {}, {{-0.8f, 0.5f, 'W'}, {-0.8f, 0.0f, 'Y'}, {-0.8f, -0.2f, 'W'}, {-0.8f, -0.4f, 'W'},
                                {-0.8f, -0.6f, 'W'}, {-0.8f, -0.8f, '-'}},
     {{KEY_ESC}}},
    {"MainWithoutSavedLevel", false, 0, {{KEY_ENTER}},
     {{-0.8f, 0.5f, 'W'}, {-0.8f, 0.0f, 'Y'}, {-0.8f, -0.2f, '-'}, {-0.8f, -0.4f, 'W'}, {-0.8f, -0.6f, 'W'},
      {-0.8f, -0.8f, 'W'}},
     {{KEY_ESC}}},
    {"MainWithSavedLevel", false, 3, {{KEY_ENTER}},
     {{-0.8f, 0.5f, 'W'}, {-0.8f, 0.0f, 'Y'}, {-0.8f, -0.2f, 'W'}, {-0.8f, -0.4f, 'W'}, {-0.8f, -0.6f, 'W'},
      {-0.8f, -0.8f, 'W'}},
     {{KEY_ESC}}},
    {"PauseMenu", true, 0, {{KEY_DOWN}},
     {{-0.8f, 0.0f, 'W'}, {-0.8f, -0.2f, 'Y'}, {-0.8f, -0.4f, 'W'}},
     {{KEY_ESC}}},
    {"Options", true, 0, {{KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}},
     {{-0.8f, 0.5f, 'W'}, {-0.8f, 0.0f, 'Y'}, {-0.8f, -0.2f, 'W'}, {-0.8f, -0.4f, 'W'}, {-0.8f, -0.54f, 'W'},
      {-0.8f, -0.66f, 'W'}, {-0.8f, -0.78f, 'W'}, {-0.8f, -0.9f, 'W'}},
     {{KEY_ESC}, {KEY_ESC}}},
    // Widescreen, Frames, then Back.
    {"Display", true, 0,
     {{KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}},
     {{-0.8f, 0.5f, 'W'}, {-0.8f, 0.0f, 'Y'}, {-0.8f, -0.2f, 'W'}, {-0.8f, -0.4f, '-'}, {-0.8f, -0.8f, 'W'}},
     {{KEY_ESC}, {KEY_ESC}, {KEY_ESC}}},
    // Flashes, Colours, Captions, Title, then Back.
    {"Accessibility", true, 0,
     {{KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}},
     {{-0.8f, 0.5f, 'W'}, {-0.8f, 0.0f, 'Y'}, {-0.8f, -0.2f, 'W'}, {-0.8f, -0.4f, 'W'}, {-0.8f, -0.6f, 'W'},
      {-0.8f, -0.8f, 'W'}, {-0.8f, -0.9f, '-'}},
     {{KEY_ESC}, {KEY_ESC}, {KEY_ESC}}},
    // A row per action with its keys in two columns, then Defaults and Back.
    {"Controls", true, 0, {{KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}},
     {{-0.8f, 0.8f, 'W'},   {-0.8f, 0.55f, 'Y'},  {-0.25f, 0.55f, 'Y'}, {0.35f, 0.55f, 'Y'},  {-0.8f, 0.4f, 'W'},
      {-0.25f, 0.4f, 'W'},  {0.35f, 0.4f, 'W'},   {-0.8f, 0.25f, 'W'},  {-0.25f, 0.25f, 'W'}, {0.35f, 0.25f, '-'},
      {-0.8f, -0.35f, 'W'}, {-0.25f, -0.35f, 'W'}, {0.35f, -0.35f, '-'}, {-0.8f, -0.6f, 'W'},  {-0.8f, -0.8f, 'W'}},
     {{KEY_ESC}, {KEY_ESC}, {KEY_ESC}}},
    // The key asked for in the place being changed; the other place keeps
    // showing its key.
    {"ControlsAskingForTheFirstKey", true, 0,
     {{KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}, {KEY_ENTER}},
     {{-0.8f, 0.55f, 'Y'}, {-0.25f, 0.55f, 'Y'}, {0.35f, 0.55f, 'Y'}, {-0.25f, 0.4f, 'W'}},
     {{KEY_ESC}, {KEY_ESC}, {KEY_ESC}, {KEY_ESC}}},
    {"ControlsAskingForTheSecondKey", true, 0,
     {{KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}, {KEY_RIGHT}, {KEY_ENTER}},
     {{-0.8f, 0.55f, 'Y'}, {-0.25f, 0.55f, 'Y'}, {0.35f, 0.55f, 'Y'}, {0.35f, 0.4f, 'W'}},
     {{KEY_ESC}, {KEY_ESC}, {KEY_ESC}, {KEY_ESC}}},
    // An action without keys says so in its first place, focused or not.
    {"ControlsWithoutAKey", true, 0, {{KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}},
     {{-0.8f, 0.55f, 'Y'}, {-0.25f, 0.55f, 'R'}, {0.35f, 0.55f, '-'}, {-0.25f, 0.4f, 'W'}, {-0.8f, -0.35f, 'W'},
      {-0.25f, -0.35f, 'R'}, {0.35f, -0.35f, '-'}},
     {{KEY_ESC}, {KEY_ENTER}, {KEY_ESC}, {KEY_ESC}}, "forward = none\nfire = none\n"},
    // Left so, the screen is followed by a notice naming each such action,
    // once: OK leads back to the options.
    {"NoKeyNotice", true, 0,
     {{KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}, {KEY_ESC}},
     {{-0.8f, 0.8f, 'W'}, {-0.8f, 0.5f, 'W'}, {-0.8f, 0.35f, 'W'}, {-0.8f, 0.2f, 'W'}, {-0.8f, 0.05f, '-'},
      {-0.8f, -0.8f, 'Y'}},
     {{KEY_ENTER}, {KEY_ESC}, {KEY_ESC}}, "forward = none\nstep_left = none\nfire = none\n"},
    {"Help", true, 0, {{KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}},
     {{-0.9f, 0.9f, 'W'}, {-0.85f, 0.8f, 'W'}, {-0.9f, 0.7f, 'W'}, {-0.85f, 0.0f, 'W'}, {-0.9f, -0.1f, 'W'},
      {-0.85f, -0.6f, 'W'}, {-0.9f, -0.7f, 'W'}, {-0.9f, -0.8f, 'W'}, {-0.2f, -0.9f, 'Y'}},
     {{KEY_ESC}, {KEY_ESC}}},
};

INSTANTIATE_TEST_SUITE_P(Menu, Layout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The Controls screen, reached from the pause menu's Options: what it
// shows when it closes is what play goes by and what the settings file
// holds, before the options screen comes back, however it closes.
// From the pause menu: Options, the screen `downs` rows below Music, the
// keys `onScreen` there, Escape back to Options and Continue. Returns the
// settings file at `path` as it stood back on Options, when the screen had
// closed.
std::string SavedByOptionsScreen(const std::string& path, int downs, const Events& onScreen)
{
    Events events = {{KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}};  // Continue, Restart, Options
    events.insert(events.end(), downs, {KEY_DOWN});
    events.push_back({KEY_ENTER});
    events.insert(events.end(), onScreen.begin(), onScreen.end());
    const int backOnOptions = static_cast<int>(events.size());
    events.push_back({KEY_ESC});    // the options screen
    events.push_back({KEY_ENTER});  // Continue
    ScriptedKeys keys(events);
    keys.HoldFor(50);
    std::string fileOnOptions;
    keys.OnWait([&](int played) {
        if (played == backOnOptions)
            fileOnOptions = ReadTextFile(path);
    });
    EXPECT_EQ(Menu(true), 1);
    EXPECT_FALSE(keys.RanOut());
    return fileOnOptions;
}

// The Controls screen, reached from the pause menu's Options: what it
// shows when it closes is what play goes by and what the settings file
// holds, before the options screen comes back, however it closes.
struct ControlsCase {
    const char* name;
    // Appended below the section's heading; an empty text leaves every action on its default keys.
    const char* stored;  // the settings file's [controls] section
    Events onScreen;     // from Forward focused, up to and with leaving
    const char* keys;    // forward's and fire's keys after, "W UP|SPACE"
};

void PrintTo(const ControlsCase& c, std::ostream* out)
{
    *out << c.name;
}

class ControlsScreen : public MenuTest, public ::testing::WithParamInterface<ControlsCase> {
protected:
    void TearDown() override
    {
        UseControls(DefaultControls());
        MenuTest::TearDown();
    }
};

// Joins an action's keys with spaces and skips empty slots, which hold 0: Fire on Space and left
// Ctrl gives "SPACE LCONTROL", an action without keys gives "none".
std::string ActionKeys(const KeyBindings& keys, int index)
{
    std::string text;
    for (int k : keys.keys[index])
        if (k)
            text += (text.empty() ? "" : " ") + std::string(KeyName(k));
    return text.empty() ? "none" : text;
}

TEST_P(ControlsScreen, SavedAsItCloses)
{
    const ControlsCase& c = GetParam();
    WriteTextFile(settings.path(), std::string("[config]\nLevel = 2\n\n[controls]\n") + c.stored);
    settings.Reopen();
    UseControls(ReadControls());
    // Music, Sound, Sensitivity, then Controls.
    std::string fileOnOptions = SavedByOptionsScreen(settings.path(), 3, c.onScreen);
    const KeyBindings& now = CurrentControls().keys;
    EXPECT_EQ(ActionKeys(now, 0) + "|" + ActionKeys(now, 6), c.keys);
    std::string forward = "forward = " + ActionKeys(now, 0) + "\n";
    std::string fire = "fire = " + ActionKeys(now, 6) + "\n";
    EXPECT_NE(fileOnOptions.find(forward), std::string::npos) << forward << "in\n" << fileOnOptions;
    EXPECT_NE(fileOnOptions.find(fire), std::string::npos) << fire << "in\n" << fileOnOptions;
    EXPECT_NE(fileOnOptions.find("[config]\nLevel = 2\n"), std::string::npos) << fileOnOptions;
}

// Rows from Forward: Backward, Step left, Step right, Turn left, Turn right,
// Fire, Defaults, Back.
const Events kDownToFire = {{KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}};
// Takes the first list by value and extends that copy, so kDownToFire can be used again in several
// cases.
Events Then(Events first, const Events& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

const ControlsCase kControlsCases[] = {
    {"ForwardOnZThenBack", "",
     Then({{KEY_ENTER}, {KEY_Z}}, Then(kDownToFire, {{KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}})), "Z UP|SPACE"},
    {"ForwardOnZThenEscape", "", {{KEY_ENTER}, {KEY_Z}, {KEY_ESC}}, "Z UP|SPACE"},
    {"EscapeWhileWaitingKeepsTheKey", "", {{KEY_ENTER}, {KEY_ESC}, {KEY_ESC}}, "W UP|SPACE"},
    {"SecondKeyOfFireOnCtrl", "", Then(kDownToFire, {{KEY_RIGHT}, {KEY_ENTER}, {KEY_LCONTROL}, {KEY_ESC}}),
     "W UP|SPACE LCONTROL"},
    // Fire left without keys: the notice that follows is dismissed.
    {"KeyTakenFromAnotherAction", "", {{KEY_ENTER}, {KEY_SPACE}, {KEY_ESC}, {KEY_ENTER}}, "SPACE UP|none"},
    {"NoticeDismissedWithEscape", "", {{KEY_ENTER}, {KEY_SPACE}, {KEY_ESC}, {KEY_ESC}}, "SPACE UP|none"},
    {"DefaultsComeBack", "forward = Z\nfire = LCONTROL\n",
     Then(kDownToFire, {{KEY_DOWN}, {KEY_ENTER}, {KEY_ESC}}), "W UP|SPACE"},
    {"LookingSavesWhatIsShown", "forward = Z\n", {{KEY_ESC}}, "Z|SPACE"},
};

INSTANTIATE_TEST_SUITE_P(Menu, ControlsScreen, ::testing::ValuesIn(kControlsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The Accessibility screen, reached from the pause menu's Options: the
// file holds what it shows before the options screen comes back, however
// it closes; what it was not asked to change stays as stored.
struct AccessCase {
    const char* name;
    const char* stored;  // the settings file's [accessibility] section
    Events onScreen;     // from Flashes focused, up to and with leaving
    const char* saved;   // the section as the file holds it after
};

void PrintTo(const AccessCase& c, std::ostream* out)
{
    *out << c.name;
}

class AccessibilityScreen : public MenuTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AccessibilityScreen, SavedAsItCloses)
{
    const AccessCase& c = GetParam();
    WriteTextFile(settings.path(), std::string("[config]\nLevel = 2\n\n[accessibility]\n") + c.stored);
    settings.Reopen();
    // Music, Sound, Sensitivity, Controls, then Accessibility.
    std::string fileOnOptions = SavedByOptionsScreen(settings.path(), 4, c.onScreen);
    EXPECT_NE(fileOnOptions.find(std::string("[accessibility]\n") + c.saved), std::string::npos) << fileOnOptions;
    EXPECT_NE(fileOnOptions.find("[config]\nLevel = 2\n"), std::string::npos) << fileOnOptions;
}

const AccessCase kAccessCases[] = {
    {"LookingSavesTheDefaults", "", {{KEY_ESC}}, "Flashes = 0\nColours = 0\nCaptions = 0\nFixedTitle = 0\n"},
    // Right stops at the last value; select wraps round to the first.
    {"EveryChoiceToItsLast", "",
     {{KEY_RIGHT}, {KEY_RIGHT}, {KEY_RIGHT}, {KEY_DOWN}, {KEY_RIGHT}, {KEY_DOWN}, {KEY_ENTER}, {KEY_DOWN},
      {KEY_RIGHT}, {KEY_DOWN}, {KEY_ENTER}},
     "Flashes = 2\nColours = 1\nCaptions = 1\nFixedTitle = 1\n"},
    {"SelectWrapsAndLeftStops", "Flashes = 2\nColours = 1\n",
     {{KEY_ENTER}, {KEY_DOWN}, {KEY_LEFT}, {KEY_LEFT}, {KEY_ESC}},
     "Flashes = 0\nColours = 0\nCaptions = 0\nFixedTitle = 0\n"},
    {"UntouchedKeepsWhatWasStored", "Flashes = 1\nCaptions = 1\n", {{KEY_ESC}},
     "Flashes = 1\nCaptions = 1\nColours = 0\nFixedTitle = 0\n"},
};

INSTANTIATE_TEST_SUITE_P(Menu, AccessibilityScreen, ::testing::ValuesIn(kAccessCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The Display screen, reached from the pause menu's Options: the file holds
// what it shows before the options screen comes back, and play is told
// that it changed; looking changes nothing.
struct DisplayCase {
    const char* name;
    const char* stored;  // the settings file's [display] section
    Events onScreen;     // from Widescreen focused, up to and with leaving
    const char* saved;   // lines the [display] section holds after, or "" for no section
    bool changed;
};

void PrintTo(const DisplayCase& c, std::ostream* out)
{
    *out << c.name;
}

class DisplayScreen : public MenuTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayScreen, SavedAsItCloses)
{
    const DisplayCase& c = GetParam();
    // Widescreen in force is the window's, which outlives a case.
    ChooseOnScreen(false, false);
    ScreenChoicesChanged();
    WriteTextFile(settings.path(), std::string("[config]\nLevel = 2\n") + (*c.stored ? "\n[display]\n" : "") + c.stored);
    settings.Reopen();
    // Music, Sound, Sensitivity, Controls, Accessibility, then Display.
    std::string fileOnOptions = SavedByOptionsScreen(settings.path(), 5, c.onScreen);
    if (*c.saved) {
        const size_t display = fileOnOptions.find("[display]");
        ASSERT_NE(display, std::string::npos) << fileOnOptions;
        const std::string section = fileOnOptions.substr(display);
        const std::string saved = c.saved;
        for (size_t at = 0, end; (end = saved.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = saved.substr(at, end - at);
            EXPECT_NE(section.find(line), std::string::npos) << line << " in\n" << fileOnOptions;
        }
    } else {
        EXPECT_EQ(fileOnOptions.find("[display]"), std::string::npos) << fileOnOptions;
    }
    EXPECT_EQ(ScreenChoicesChanged(), c.changed);
    EXPECT_NE(fileOnOptions.find("[config]\nLevel = 2\n"), std::string::npos) << fileOnOptions;
    ChooseOnScreen(false, false);
    ScreenChoicesChanged();
}

const DisplayCase kDisplayCases[] = {
    {"LookingChangesNothing", "", {{KEY_ESC}}, "", false},
    {"BothOn", "", {{KEY_RIGHT}, {KEY_DOWN}, {KEY_RIGHT}, {KEY_ESC}}, "Widescreen = 1\nInterpolation = 1\n", true},
    {"FramesOffByBack", "Interpolation = 1\n", {{KEY_DOWN}, {KEY_LEFT}, {KEY_DOWN}, {KEY_ENTER}},
     "Interpolation = 0\n", true},
};

INSTANTIATE_TEST_SUITE_P(Menu, DisplayScreen, ::testing::ValuesIn(kDisplayCases),
                         [](const auto& info) { return std::string(info.param.name); });

const char* const kTitleWords[] = {"Fantastic", "Space",  "Mutant", "Awesome",   "Deranged",
                                   "Intergalactic", "Robotic", "Zombie", "Villainous"};

// A seed whose first two draws pick different words, and those words.
unsigned SeedOfTwoWords(int& first, int& second)
{
    for (unsigned seed = 1;; ++seed) {
        Random draws(seed);
        first = draws.Next() % 9;
        second = draws.Next() % 9;
        if (first != second)
            return seed;
    }
}

// The titles' ink in two main menus: the first, and the one rebuilt after
// Help and Back.
std::vector<std::vector<unsigned char>> TwoTitles()
{
    const LabelBox titleBox = LabelAt(-0.8f, 0.5f);
    std::vector<std::vector<unsigned char>> titles;
    ScriptedKeys keys({{KEY_DOWN}, {KEY_DOWN}, {KEY_DOWN}, {KEY_ENTER}, {KEY_ENTER}, {KEY_ESC}});
    keys.OnWait([&](int played) {
        if (played == 0 || played == 5)
            titles.push_back(InkIn(titleBox).shape);
    });
    EXPECT_EQ(Menu(true), 0);
    return titles;
}

// Each title drawn the same way with the same font, one word at a time.
std::vector<std::vector<unsigned char>> EveryTitle()
{
    const LabelBox titleBox = LabelAt(-0.8f, 0.5f);
    DATAFILE* data = load_datafile("data/font.dat");
    EXPECT_NE(data, nullptr);
    if (!data)
        return {};
    FONT* glFont = allegro_gl_convert_allegro_font(static_cast<FONT*>(data[0].dat), AGL_FONT_TYPE_TEXTURED,
                                                   400.0f);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    glDisable(GL_DEPTH_TEST);
    std::vector<std::vector<unsigned char>> candidates;
    for (const char* word : kTitleWords) {
        Text title(std::string("The ") + word + " Virus", -0.8f, 0.5f, glFont);
        ClearFrame();
        title.Render();
        candidates.push_back(InkIn(titleBox).shape);
    }
    glEnable(GL_DEPTH_TEST);
    allegro_gl_destroy_font(glFont);
    unload_datafile(data);
    return candidates;
}

// The title word is drawn from the menus' generator each time the main menu
// is built; with the title fixed it is always the first word, whatever the
// generator would give.
struct TitleCase {
    const char* name;
    bool fixed;
};

void PrintTo(const TitleCase& c, std::ostream* out)
{
    *out << c.name;
}

class TitleWords : public MenuTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleWords, DrawnEachTimeUnlessFixed)
{
    Accessibility choices;
    choices.fixedTitle = GetParam().fixed;
    WriteAccessibility(choices);
    int first = 0, second = 0;
    SeedTitleWords(SeedOfTwoWords(first, second));
    std::vector<std::vector<unsigned char>> titles = TwoTitles();
    ASSERT_EQ(titles.size(), 2u);
    std::vector<std::vector<unsigned char>> candidates = EveryTitle();
    ASSERT_EQ(candidates.size(), 9u);

    const int expected[2] = {GetParam().fixed ? 0 : first, GetParam().fixed ? 0 : second};
    for (int shown = 0; shown < 2; ++shown) {
        for (int w = 0; w < 9; ++w) {
            if (w == expected[shown])
                EXPECT_TRUE(titles[shown] == candidates[w]) << "title " << shown << " should be " << kTitleWords[w];
            else
                EXPECT_FALSE(titles[shown] == candidates[w]) << "title " << shown << " is not " << kTitleWords[w];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Menu, TitleWords, ::testing::Values(TitleCase{"Changing", false}, TitleCase{"Fixed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Keeps the first `bytes` of the file, or drops -`bytes` from its end.
void Truncate(const std::string& path, long bytes)
{
    std::string whole = ReadTextFile(path);
    // With 14 the first 14 bytes stay; with -1 a file of 500 bytes keeps 499. The number to drop
    // must not be larger than the file, because the unsigned subtraction would wrap around.
    size_t keep = bytes >= 0 ? static_cast<size_t>(bytes) : whole.size() - static_cast<size_t>(-bytes);
    WriteTextFile(path, whole.substr(0, keep));
}

struct FontCase {
    const char* name;
    const char* error;
    // Writes the unusable file. A null pointer leaves it missing, and the lambdas in the table
    // must capture nothing to fit this type.
    void (*make)(const std::string& path);
};

void PrintTo(const FontCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnusableFont : public MenuTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(UnusableFont, EndsTheGameWithAMessage)
{
    const FontCase& c = GetParam();
    ASSERT_EQ(remove("data/font.dat"), 0);
    if (c.make)
        c.make("data/font.dat");
    ScriptedKeys keys(Events{{KEY_ENTER}, {KEY_ENTER}});
    std::string thrown;
    try {
        Menu(false);
    } catch (const GameError& error) {
        thrown = error.text;
    }
    EXPECT_EQ(thrown, c.error);
    EXPECT_EQ(keys.Played(), 0) << "no screen is shown";
    EXPECT_TRUE(GameBlend());
}

// Two messages are told apart: a file that does not load, and one that loads but has no font as
// its first object, which includes a datafile with no objects. Damage behind an intact font counts
// as not loading.
const FontCase kFontCases[] = {
    {"Missing", "Could not load data/font.dat", nullptr},
    {"NotADatafile", "Could not load data/font.dat",
     [](const std::string& path) { WriteTextFile(path, "this is not a datafile\n"); }},
    {"TruncatedInTheHeader", "Could not load data/font.dat",
     [](const std::string& path) { WriteDatafile(path, {{DAT_FONT, BuiltInFontObject()}}); Truncate(path, 14); }},
    {"TruncatedInTheGlyphs", "Could not load data/font.dat",
     [](const std::string& path) { WriteDatafile(path, {{DAT_FONT, BuiltInFontObject()}}); Truncate(path, 400); }},
    {"LastByteMissing", "Could not load data/font.dat",
     [](const std::string& path) { WriteDatafile(path, {{DAT_FONT, BuiltInFontObject()}}); Truncate(path, -1); }},
    {"SecondObjectCut", "Could not load data/font.dat",
     [](const std::string& path) {
         // The cut falls inside the second object: 50 of its 100 bytes go, while the font in front
         // of it is complete.
         WriteDatafile(path, {{DAT_FONT, BuiltInFontObject()}, {DAT_DATA, std::string(100, 'x')}});
         Truncate(path, -50);
     }},
    {"FirstObjectNotAFont", "data/font.dat does not start with a font",
     [](const std::string& path) { WriteDatafile(path, {{DAT_DATA, "abc"}, {DAT_FONT, BuiltInFontObject()}}); }},
    {"NoObjects", "data/font.dat does not start with a font",
     [](const std::string& path) { WriteDatafile(path, {}); }},
};

INSTANTIATE_TEST_SUITE_P(Menu, UnusableFont, ::testing::ValuesIn(kFontCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
