// The front end: the language question, the main (and pause) menu, the
// options sliders, the controls and the help text, all drawn with one font
// that each call loads and releases.
#include "ui/menu.h"

#include <allegro.h>
#include <alleggl.h>
#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/loop.h"
#include "platform/menukeys.h"
#include "platform/settings.h"
#include "sim/random.h"
#include "ui/dialog.h"
#include "ui/fontcheck.h"
#include "ui/global.h"
#include "ui/levels.h"
#include "ui/screen.h"
#include "ui/widget.h"

namespace {

const char* const kFontFile = "data/font.dat";
const float kFontScale = 400.0f;
const int kKeyWaitMs = 1;

const char* const kTitleWords[] = {
    "Fantastic", "Space", "Mutant", "Awesome", "Deranged", "Intergalactic", "Robotic", "Zombie", "Villainous",
};
const int kTitleWordCount = sizeof(kTitleWords) / sizeof(kTitleWords[0]);

// Every column and row below is in menu units: -1..1 across the window.
const float kColumn = -0.8f;
const float kCaptionRow = 0.5f;
const float kRecordsColumn = 0.1f;

struct Line {
    const char* text;
    float x;
    float y;
};

// A sentence starts at -0.9; its continuation lines are indented.
const Line kHelpLines[] = {
    {"Use the mouse and WASD", -0.9f, 0.9f},
    {"or the arrow keys to move.", -0.85f, 0.8f},
    {"Left-click or press space", -0.9f, 0.7f},
    {"to fire a relaxation burst.", -0.85f, 0.6f},
    {"Follow the green arrow", -0.9f, 0.5f},
    {"to the end-of-level portal,", -0.85f, 0.4f},
    {"but look out for the virus", -0.85f, 0.3f},
    {"which spreads along the floor,", -0.85f, 0.2f},
    {"and take notice of the stressed-out", -0.85f, 0.1f},
    {"souls seeking relief from their angst.", -0.85f, 0.0f},
    {"If your calmness level drops too much,", -0.9f, -0.1f},
    {"you lose the game.", -0.85f, -0.2f},
    {"Be mindful of stressful situations which", -0.9f, -0.3f},
    {"can aversely affect your stress level,", -0.85f, -0.4f},
    {"and take care to distinguish the", -0.85f, -0.5f},
    {"chill pills from the panic pills.", -0.85f, -0.6f},
    {"And look out for other powerups, too!", -0.9f, -0.7f},
    {"Also, some walls can be destroyed.", -0.9f, -0.8f},
};

// Puts back the blend function the game's renderer works with, however
// the menu is left, a thrown error included.
class GameBlendOnExit {
public:
    GameBlendOnExit() { glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR); }
    ~GameBlendOnExit() { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }
    GameBlendOnExit(const GameBlendOnExit&) = delete;
    GameBlendOnExit& operator=(const GameBlendOnExit&) = delete;
};

// The menu font: the first object of the font datafile, converted for GL.
// The menu cannot be drawn without it, so failing to get it is fatal.
class MenuFont {
public:
    MenuFont() : data(nullptr), glFont(nullptr)
    {
        FontFileState state = CheckFontFile(kFontFile);
        if (state == FontFileState::NotAFont)
            throw FatalError("data/font.dat does not start with a font");
        if (state == FontFileState::Damaged || !(data = load_datafile(kFontFile)))
            throw FatalError("Could not load data/font.dat");
        if (data[0].type != DAT_FONT) {
            unload_datafile(data);
            throw FatalError("data/font.dat does not start with a font");
        }
        glFont = allegro_gl_convert_allegro_font(static_cast<FONT*>(data[0].dat), AGL_FONT_TYPE_TEXTURED,
                                                 kFontScale);
        if (!glFont) {
            unload_datafile(data);
            throw FatalError("Could not convert the font in data/font.dat");
        }
    }
    ~MenuFont()
    {
        allegro_gl_destroy_font(glFont);
        unload_datafile(data);
    }
    MenuFont(const MenuFont&) = delete;
    MenuFont& operator=(const MenuFont&) = delete;
    FONT* get() const { return glFont; }

private:
    DATAFILE* data;
    FONT* glFont;
};

// An Escape that closed the options or help screen must not also close
// the main menu that comes back at once.
void WaitForEscapeRelease()
{
    PollKeys(PadKeys::Menus);
    while (key[KEY_ESC] && !closeRequested) {
        rest(kKeyWaitMs);
        PollKeys(PadKeys::Menus);
    }
}

// False on Escape; otherwise `chosen` is the entry's stored name.
bool RunLanguage(FONT* font, std::string& chosen)
{
    MenuScreen screen;
    screen.Add<Text>("SELECT LANGUAGE:", kColumn, kCaptionRow, font);
    screen.Add<Link>("English", kColumn, 0.0f, font);
    screen.Add<Link>("SPANISH", kColumn, -0.2f, font);
    screen.Add<Link>("FRENCH", kColumn, -0.4f, font);
    screen.Add<Link>("GERMAN", kColumn, -0.6f, font);
    if (!screen.Run())
        return false;
    chosen = screen.Last();
    return true;
}

// Options, Help and Quit as always, and closer below Levels.
const float kPlainRows[] = {-0.4f, -0.6f, -0.8f};
const float kCloseRows[] = {-0.55f, -0.7f, -0.85f};
const float kLevelsRowFresh = -0.2f;
const float kLevelsRowSaved = -0.4f;

Random& TitleRandom()
{
    static Random titles(static_cast<uint32_t>(time(nullptr)));
    return titles;
}

// False on Escape; otherwise `chosen` is the entry's stored name.
bool RunMain(FONT* font, bool inGame, std::string& chosen)
{
    // A fixed title keeps the first word, and draws no number from the
    // titles' sequence, so turning it off later goes on where it was.
    int word = ReadAccessibility().fixedTitle ? 0 : static_cast<int>(TitleRandom().Next() % kTitleWordCount);
    std::string title = std::string("The ") + kTitleWords[word] + " Virus";
    MenuScreen screen;
    bool saved = inGame || ReadSetting("Level") > 0;
    if (saved) {
        screen.Add<Link>("Continue", kColumn, 0.0f, font);
        screen.Add<Link>("Restart", kColumn, -0.2f, font);
    } else {
        screen.Add<Link>("Play", kColumn, 0.0f, font);
    }
    screen.Add<Text>(title, kColumn, kCaptionRow, font);
    // With level packs installed the menu leads to them too: in the row
    // Restart leaves free, or with the rows below closer together.
    bool levels = OfferedLevels().size() > 1;
    const float* rows = kPlainRows;
    if (levels) {
        rows = saved ? kCloseRows : kPlainRows;
        screen.Add<Link>("Levels", kColumn, saved ? kLevelsRowSaved : kLevelsRowFresh, font);
    }
    screen.Add<Link>("Options", kColumn, rows[0], font);
    screen.Add<Link>("Help", kColumn, rows[1], font);
    screen.Add<Link>("Quit", kColumn, rows[2], font);
    if (!screen.Run())
        return false;
    chosen = screen.Last();
    return true;
}

std::function<RecordsList()>& RecordsListGiven()
{
    static std::function<RecordsList()> list;
    return list;
}
std::string& ChosenRun()
{
    static std::string demo;
    return demo;
}

// The Records screen: the maps' par and best times, a page at a time. On
// the start menu a map with a best run can be chosen to watch it: true
// then, with ChosenRun() set.
const size_t kRecordsPerPage = 6;
const float kRecordsFirstRow = 0.3f;
const float kRecordsRowStep = 0.15f;
bool RunRecords(FONT* font, bool inGame)
{
    const RecordsList list = RecordsListGiven()();
    const size_t pages = std::max<size_t>(1, (list.rows.size() + kRecordsPerPage - 1) / kRecordsPerPage);
    for (size_t page = 0;;) {
        MenuScreen screen;
        screen.Add<Text>("records", kColumn, kCaptionRow, font);
        const size_t first = page * kRecordsPerPage;
        for (size_t i = first; i < list.rows.size() && i < first + kRecordsPerPage; ++i) {
            const float y = kRecordsFirstRow - kRecordsRowStep * static_cast<float>(i - first);
            if (!inGame && i < list.demos.size() && !list.demos[i].empty())
                screen.Add<Link>(list.rows[i], kColumn, y, font);
            else
                screen.Add<Text>(list.rows[i], kColumn, y, font);
        }
        if (pages > 1)
            screen.Add<Link>("More", kColumn, -0.65f, font);
        screen.Add<Link>("Back", kColumn, -0.85f, font);
        if (!screen.Run() || closeRequested)
            return false;
        const std::string chosen = screen.Last();
        if (chosen == "Back")
            return false;
        if (chosen == "More") {
            page = (page + 1) % pages;
            WaitForEscapeRelease();
            continue;
        }
        for (size_t i = 0; i < list.rows.size() && i < list.demos.size(); ++i) {
            if (list.rows[i] == chosen && !list.demos[i].empty()) {
                ChosenRun() = list.demos[i];
                return true;
            }
        }
        return false;
    }
}

// The entry that led on from the options screen ("Controls",
// "Accessibility", "Display" or "Records"); empty when it led back.
std::string RunOptions(FONT* font)
{
    // Locals go in reverse: the dialog, the links, then the sliders from
    // the bottom up (each saves its setting as it goes), then the caption.
    Text caption("options", kColumn, kCaptionRow, font);
    Slider music("Music", kColumn, 0.0f, 0, 10, font);
    Slider sound("Sound", kColumn, -0.2f, 0, 10, font);
    Slider sensitivity("Sensitivity", kColumn, -0.4f, 0, 10, font);
    // The screens it leads to sit closer, under the sliders.
    Link controls("Controls", kColumn, -0.54f, font);
    Link accessibility("Accessibility", kColumn, -0.66f, font);
    Link display("Display", kColumn, -0.78f, font);
    // Beside Back, so the rows above stay where they are.
    Link records("Records", kRecordsColumn, -0.9f, font);
    Link back("Back", kColumn, -0.9f, font);
    Dialog dialog;
    dialog.AddWidget(&caption);
    dialog.AddWidget(&music);
    dialog.AddWidget(&sound);
    dialog.AddWidget(&sensitivity);
    dialog.AddWidget(&controls);
    dialog.AddWidget(&accessibility);
    dialog.AddWidget(&display);
    dialog.AddWidget(&back);
    // After Back, to its right: the keys that led to Back still do.
    if (RecordsListGiven())
        dialog.AddWidget(&records);
    // Escape and Back both lead back with the settings kept.
    bool escaped = dialog.Run();
    if (escaped || dialog.Last() == "Back")
        return std::string();
    return dialog.Last();
}

// What the Accessibility screen shows when it closes, however it closes,
// is what the settings file holds, as the Controls screen saves its keys.
class AccessibilitySavedOnClose {
public:
    AccessibilitySavedOnClose()
    {
        Accessibility stored = ReadAccessibility();
        flashes = static_cast<int>(stored.flashes);
        colours = stored.apartColours ? 1 : 0;
        captions = stored.captions ? 1 : 0;
        title = stored.fixedTitle ? 1 : 0;
    }
    ~AccessibilitySavedOnClose()
    {
        Accessibility chosen;
        chosen.flashes = static_cast<Flashes>(flashes);
        chosen.apartColours = colours == 1;
        chosen.captions = captions == 1;
        chosen.fixedTitle = title == 1;
        WriteAccessibility(chosen);
    }
    AccessibilitySavedOnClose(const AccessibilitySavedOnClose&) = delete;
    AccessibilitySavedOnClose& operator=(const AccessibilitySavedOnClose&) = delete;
    int flashes = 0, colours = 0, captions = 0, title = 0;
};

void RunAccessibility(FONT* font)
{
    AccessibilitySavedOnClose saved;
    MenuScreen screen;
    screen.Add<Text>("accessibility", kColumn, kCaptionRow, font);
    screen.Add<Choice>("Flashes", std::vector<std::string>{"full", "reduced", "off"}, saved.flashes, kColumn, 0.0f,
                       font);
    screen.Add<Choice>("Colours", std::vector<std::string>{"red/green", "orange/blue"}, saved.colours, kColumn,
                       -0.2f, font);
    screen.Add<Choice>("Captions", std::vector<std::string>{"off", "on"}, saved.captions, kColumn, -0.4f, font);
    screen.Add<Choice>("Title", std::vector<std::string>{"changing", "fixed"}, saved.title, kColumn, -0.6f, font);
    screen.Add<Link>("Back", kColumn, -0.8f, font);
    screen.Run();
}

// What the Display screen shows when it closes, however it closes, is
// what the next frame is drawn with and what the settings file holds.
class DisplaySavedOnClose {
public:
    DisplaySavedOnClose() : widescreen(WidescreenInForce() ? 1 : 0), frames(InterpolationWanted() ? 1 : 0) {}
    ~DisplaySavedOnClose() { ChooseOnScreen(widescreen == 1, frames == 1); }
    DisplaySavedOnClose(const DisplaySavedOnClose&) = delete;
    DisplaySavedOnClose& operator=(const DisplaySavedOnClose&) = delete;
    int widescreen = 0, frames = 0;
};

void RunDisplay(FONT* font)
{
    DisplaySavedOnClose saved;
    MenuScreen screen;
    screen.Add<Text>("display", kColumn, kCaptionRow, font);
    screen.Add<Choice>("Widescreen", std::vector<std::string>{"off", "on"}, saved.widescreen, kColumn, 0.0f, font);
    screen.Add<Choice>("Frames", std::vector<std::string>{"one a tick", "between ticks"}, saved.frames, kColumn,
                       -0.2f, font);
    screen.Add<Link>("Back", kColumn, -0.8f, font);
    screen.Run();
}

// The Controls screen: a row per action, then Defaults and Back. Its
// rows sit closer than the other screens' to hold seven actions.
const float kControlsCaptionRow = 0.8f;
const float kFirstActionRow = 0.55f;
const float kActionRowStep = 0.15f;
const float kDefaultsRow = -0.6f;
const float kControlsBackRow = -0.8f;

// What the Controls screen shows when it closes, however it closes, is
// what play goes by and what the settings file holds, as the options
// sliders save theirs.
class ControlsSavedOnClose {
public:
    ControlsSavedOnClose() : controls(CurrentControls()) {}
    ~ControlsSavedOnClose()
    {
        UseControls(controls);
        WriteControls(controls);
    }
    ControlsSavedOnClose(const ControlsSavedOnClose&) = delete;
    ControlsSavedOnClose& operator=(const ControlsSavedOnClose&) = delete;
    Controls controls;
};

// Told as the Controls screen is left with actions that have no key, so
// that the player does not find out in play: the actions' names, then OK.
const float kNoKeyCaptionRow = 0.8f;
const float kFirstNoKeyRow = 0.5f;
const float kNoKeyOkRow = -0.8f;

void RunNoKeyNotice(FONT* font, const std::vector<const char*>& actions)
{
    MenuScreen screen;
    screen.Add<Text>("No key for:", kColumn, kNoKeyCaptionRow, font);
    for (size_t i = 0; i < actions.size(); ++i)
        screen.Add<Text>(actions[i], kColumn, kFirstNoKeyRow - static_cast<float>(i) * kActionRowStep, font);
    screen.Add<Link>("OK", kColumn, kNoKeyOkRow, font);
    screen.Run();
}

void RunControls(FONT* font)
{
    std::vector<const char*> keyless;
    {
        ControlsSavedOnClose saved;
        KeyBindings& keys = saved.controls.keys;
        MenuScreen screen;
        screen.Add<Text>("controls", kColumn, kControlsCaptionRow, font);
        for (int i = 0; i < kActionCount; ++i)
            screen.Add<KeyBinding>(kActionNames[i].label, i, keys, kColumn, kFirstActionRow - i * kActionRowStep,
                                   font);
        screen.Add<Command>("Defaults", kColumn, kDefaultsRow, font, [&keys]() { keys = DefaultControls().keys; });
        screen.Add<Link>("Back", kColumn, kControlsBackRow, font);
        screen.Run();
        for (int i = 0; i < kActionCount; ++i) {
            if (!keys.keys[i][0])
                keyless.push_back(kActionNames[i].label);
        }
    }
    if (keyless.empty() || closeRequested)
        return;
    // The Escape that left the screen must not also dismiss the notice.
    WaitForEscapeRelease();
    if (!closeRequested)
        RunNoKeyNotice(font, keyless);
}

void RunHelp(FONT* font)
{
    MenuScreen screen;
    for (const Line& line : kHelpLines)
        screen.Add<Text>(line.text, line.x, line.y, font);
    screen.Add<Link>("Back", -0.2f, -0.9f, font);
    screen.Run();
}

int chosenLevels = -1;

}  // namespace

void SeedTitleWords(unsigned seed)
{
    TitleRandom().Seed(seed);
}

void SetRecordsList(std::function<RecordsList()> list)
{
    RecordsListGiven() = std::move(list);
}

std::string ChosenBestRun()
{
    return ChosenRun();
}

int ChosenLevels()
{
    return chosenLevels;
}

int LevelsMenu(const std::string& notice)
{
    {
        GameBlendOnExit blend;
        MenuFont font;
        if (!notice.empty())
            RunNotice(font.get(), notice);
        if (closeRequested)
            return 0;
        WaitForEscapeRelease();
        int row = RunLevels(font.get());
        if (closeRequested)
            return 0;
        if (row >= 0) {
            chosenLevels = row;
            return kMenuLevels;
        }
        WaitForEscapeRelease();
    }
    return Menu(false, true, false);
}

int Menu(bool inGame, bool keepsProgress, bool askLanguage)
{
    GameBlendOnExit blend;
    MenuFont font;

    if (!inGame && askLanguage) {
        std::string language;
        if (!RunLanguage(font.get(), language) || closeRequested)
            return 0;
        g_english = language == "English";
    }
    for (;;) {
        std::string chosen;
        if (!RunMain(font.get(), inGame, chosen) || closeRequested)
            return 0;
        if (chosen == "Continue" || chosen == "Play")
            return 1;
        if (chosen == "Restart") {
            if (keepsProgress)
                WriteSetting("Level", 0);
            return -1;
        }
        if (chosen == "Quit")
            return 0;
        if (chosen == "Levels") {
            int row = RunLevels(font.get());
            if (row >= 0) {
                chosenLevels = row;
                return kMenuLevels;
            }
        } else if (chosen == "Options") {
            // Controls and Accessibility lead back to a new options screen,
            // which reads the sliders' settings as they were saved on the
            // way out.
            for (std::string next = RunOptions(font.get()); !next.empty() && !closeRequested;
                 next = RunOptions(font.get())) {
                if (next == "Controls") {
                    RunControls(font.get());
                } else if (next == "Records") {
                    if (RunRecords(font.get(), inGame))
                        return kMenuWatch;
                } else if (next == "Display") {
                    RunDisplay(font.get());
                } else {
                    RunAccessibility(font.get());
                }
                if (closeRequested)
                    break;
                WaitForEscapeRelease();
            }
        } else if (chosen == "Help")
            RunHelp(font.get());
        if (closeRequested)
            return 0;
        WaitForEscapeRelease();
    }
}
