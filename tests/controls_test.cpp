// The player's controls below the window: key and pad states into the
// actions of a tick, the pad into the keys the menus read, the bindings
// in the settings file and back, and keys by name.
#include <gtest/gtest.h>

#include <allegro.h>
#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "fixtures.h"
#include "log_capture.h"
#include "platform/controls.h"
#include "platform/keynames.h"
#include "platform/menukeys.h"
#include "platform/pad.h"
#include "platform/readinput.h"
#include "platform/settings.h"

namespace {

const int kRest = 0;
// Stick and pad positions below run from -kFull to kFull, with up and left negative: axis 1 at
// -kFull walks forward, axis 0 at -kFull steps left.
const int kFull = kPadAxisTravel;
// The default dead zone, 30 %, ends at 38 of 127.
const int kDeadEdge = 38;

// One axis moved away from its place in a fresh PadState. It is a plain aggregate, so a case can
// write {{0, 90}, {1, -90}} for a stick pushed up and right.
struct Axis {
    int axis;
    int pos;
};

// Builds a pad state from only what a case names; the other axes and buttons keep PadState's own
// defaults. Axis numbers index pad.axes without a check, so a case has to use axes the pad has.
PadState Pad(std::vector<Axis> axes, std::vector<int> buttons = {})
{
    PadState pad;
    for (const Axis& a : axes)
        pad.axes[a.axis] = a.pos;
    // Each button becomes one bit: {4, 5} gives 0x30. The shift is done on an unsigned 1 because
    // button 31, which a case below holds, would be the sign bit of an int.
    for (int b : buttons)
        pad.buttons |= 1u << b;
    return pad;
}

// A pad at rest whose triggers (axes 2 and 5) read fully up, as they do.
std::vector<Axis> Triggers()
{
    // Axes at full travel have to count for nothing as long as the layout does not name them. The
    // default layout uses axes 0, 1, 3, 6 and 7, so these two give neither actions nor menu keys.
    return {{2, -kFull}, {5, -kFull}};
}

// The keys of every action, "W UP|S DOWN|A|D|LEFT|RIGHT|SPACE", "-" for
// an action without keys.
std::string Described(const KeyBindings& bindings)
{
    // Makes one line of text out of the bindings, so that a failed comparison shows every action
    // at once. The places between the bars follow the action's index, the same number that Bind
    // takes: 0 forward, 1 back, 2 and 3 step left and right, 4 and 5 turn left and right, 6 fire.
    std::string out;
    for (int i = 0; i < kActionCount; ++i) {
        std::string keys;
        for (int k : bindings.keys[i]) {
            // A 0 marks a place without a key, so it is left out instead of printed as an empty
            // name.
            if (k)
                keys += (keys.empty() ? "" : " ") + std::string(KeyName(k));
        }
        out += (i ? "|" : "") + (keys.empty() ? std::string("-") : keys);
    }
    return out;
}

// ---------------------------------------------------------------- a tick's actions

struct InputCase {
    const char* name;
    const char* controls;  // the [controls] section's entries; "" for none
    std::vector<int> keys;
    PadState pad;
    // A set of ACTION_ bits, not one action. The whole set is compared, so an action too many
    // fails a case just as a missing one does.
    uint16_t actions;
};

// GoogleTest finds this by the argument's type and uses it to show the parameter; without it a
// failure would dump the struct's raw bytes.
void PrintTo(const InputCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeldInput : public ::testing::TestWithParam<InputCase> {};

// Goes the whole way from settings text to actions: the section is read into Controls, and the
// held keys and the pad are then judged by them.
TEST_P(HeldInput, BecomesTheTicksActions)
{
    const InputCase& c = GetParam();
    // Has to be in place before ReadControls runs. An empty c.controls leaves a section with no
    // entries, which gives the default controls.
    ScopedSettings settings(std::string("[controls]\n") + c.controls);
    LogCapture log;
    Controls controls = ReadControls();
    // One flag for each scancode, all up at first, in the shape of Allegro's key[]. HeldActions
    // gets this array as an argument, so a case needs no keyboard and cannot be disturbed by
    // another test's keys.
    char down[KEY_MAX] = {};
    for (int k : c.keys)
        down[k] = 1;
    EXPECT_EQ(HeldActions(controls, down, c.pad), c.actions);
}

// The dead zone is a percentage of the travel, and a position has to be past its edge to count. At
// 10 % the edge is at about 12 of 127, so -20 walks forward, which it would not at the default 38;
// at 0 % even -1 does. Opposite directions do not cancel out: stick up with the pad's cross down
// gives both ACTION_FORWARD and ACTION_BACK.
const InputCase kInputCases[] = {
    {"NothingHeld", "", {}, PadState(), 0},
    {"W", "", {KEY_W}, PadState(), ACTION_FORWARD},
    {"UpArrow", "", {KEY_UP}, PadState(), ACTION_FORWARD},
    {"DownArrow", "", {KEY_DOWN}, PadState(), ACTION_BACK},
    {"EveryDefaultKey", "", {KEY_W, KEY_S, KEY_A, KEY_D, KEY_LEFT, KEY_RIGHT, KEY_SPACE}, PadState(), kAllActions},
    {"UnboundKey", "", {KEY_Q, KEY_LCONTROL}, PadState(), 0},
    {"ForwardOnZ", "forward = Z\n", {KEY_Z}, PadState(), ACTION_FORWARD},
    {"ForwardOnZLeavesW", "forward = Z\n", {KEY_W, KEY_UP}, PadState(), 0},
    {"FireOnCtrlToo", "fire = SPACE LCONTROL\n", {KEY_LCONTROL}, PadState(), ACTION_FIRE},
    {"EsdfStepLeftIsS", "forward = E\nback = D\nstep_left = S\nstep_right = F\n", {KEY_S}, PadState(),
     ACTION_STEP_LEFT},
    {"EsdfBackIsD", "forward = E\nback = D\nstep_left = S\nstep_right = F\n", {KEY_D}, PadState(), ACTION_BACK},
    {"EsdfLeavesA", "forward = E\nback = D\nstep_left = S\nstep_right = F\n", {KEY_A}, PadState(), 0},
    // The pad with its default layout.
    {"PadAtRest", "", {}, Pad(Triggers()), 0},
    {"StickUp", "", {}, Pad({{1, -kFull}}), ACTION_FORWARD},
    {"StickDown", "", {}, Pad({{1, kFull}}), ACTION_BACK},
    {"StickLeft", "", {}, Pad({{0, -kFull}}), ACTION_STEP_LEFT},
    {"StickRight", "", {}, Pad({{0, kFull}}), ACTION_STEP_RIGHT},
    {"StickUpRight", "", {}, Pad({{0, 90}, {1, -90}}), ACTION_FORWARD | ACTION_STEP_RIGHT},
    {"StickAtTheDeadZonesEdge", "", {}, Pad({{1, -kDeadEdge}, {0, kDeadEdge}}), 0},
    {"StickJustPastIt", "", {}, Pad({{1, -kDeadEdge - 1}, {0, kDeadEdge + 1}}), ACTION_FORWARD | ACTION_STEP_RIGHT},
    {"DpadUp", "", {}, Pad({{7, -kFull}}), ACTION_FORWARD},
    {"DpadLeft", "", {}, Pad({{6, -kFull}}), ACTION_STEP_LEFT},
    {"StickUpDpadDown", "", {}, Pad({{1, -kFull}, {7, kFull}}), ACTION_FORWARD | ACTION_BACK},
    {"RightStickLeft", "", {}, Pad({{3, -kFull}}), ACTION_TURN_LEFT},
    {"RightStickRight", "", {}, Pad({{3, kFull}}), ACTION_TURN_RIGHT},
    {"ShoulderButtons", "", {}, Pad({}, {4, 5}), ACTION_TURN_LEFT | ACTION_TURN_RIGHT},
    {"FaceButtonFires", "", {}, Pad({}, {0}), ACTION_FIRE},
    {"OtherButtons", "", {}, Pad({}, {1, 2, 3, 6, 7, 31}), 0},
    {"KeysAndPadTogether", "", {KEY_W}, Pad({{3, kFull}}, {0}), ACTION_FORWARD | ACTION_TURN_RIGHT | ACTION_FIRE},
    // The pad's layout from the settings.
    {"FireMoved", "pad_fire_button = 2\n", {}, Pad({}, {0}), 0},
    {"FireMovedThere", "pad_fire_button = 2\n", {}, Pad({}, {2}), ACTION_FIRE},
    {"SmallerDeadZone", "pad_dead_zone = 10\n", {}, Pad({{1, -20}}), ACTION_FORWARD},
    {"NoDeadZone", "pad_dead_zone = 0\n", {}, Pad({{1, -1}}), ACTION_FORWARD},
    {"WalkAxisUnused", "pad_walk_axis = none\n", {}, Pad({{1, -kFull}}), 0},
    {"TurnOnTheLeftStick", "pad_turn_axis = 0\npad_step_axis = -1\n", {}, Pad({{0, -kFull}}), ACTION_TURN_LEFT},
};

// The case's name becomes part of the test's name, so it has to be unique in its table and made of
// letters and digits only, without spaces or dashes. The same goes for the other tables here.
INSTANTIATE_TEST_SUITE_P(Controls, HeldInput, ::testing::ValuesIn(kInputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the pad in the menus

struct MenuKeysCase {
    const char* name;
    // Which part of the game is reading the keys; the same button can stand for different keys, or
    // for none, depending on it.
    PadKeys feed;
    PadState pad;
    std::vector<int> keys;
};

void PrintTo(const MenuKeysCase& c, std::ostream* out)
{
    *out << c.name;
}

class PadInMenus : public ::testing::TestWithParam<MenuKeysCase> {};

// Uses a default PadLayout directly, with no settings read. The lists are compared whole, so a key
// too many or one given twice fails too.
TEST_P(PadInMenus, StandsForTheKeysTheMenusRead)
{
    const MenuKeysCase& c = GetParam();
    EXPECT_EQ(PadMenuKeys(c.pad, PadLayout(), c.feed), c.keys);
}

// Button 7 shows what the feed changes: it is Enter in Menus, Esc in Play and nothing in KeyWait.
// Button 1 is Esc in Menus and KeyWait but nothing in Play, where only the pause button gives a
// key.
const MenuKeysCase kMenuKeysCases[] = {
    {"AtRest", PadKeys::Menus, Pad(Triggers()), {}},
    {"DpadUp", PadKeys::Menus, Pad({{7, -kFull}}), {KEY_UP}},
    {"DpadDown", PadKeys::Menus, Pad({{7, kFull}}), {KEY_DOWN}},
    {"DpadRight", PadKeys::Menus, Pad({{6, kFull}}), {KEY_RIGHT}},
    {"StickLeft", PadKeys::Menus, Pad({{0, -kFull}}), {KEY_LEFT}},
    {"StickInTheDeadZone", PadKeys::Menus, Pad({{1, kDeadEdge}}), {}},
    {"SelectIsEnter", PadKeys::Menus, Pad({}, {0}), {KEY_ENTER}},
    {"PauseIsEnterToo", PadKeys::Menus, Pad({}, {7}), {KEY_ENTER}},
    {"BackIsEscape", PadKeys::Menus, Pad({}, {1}), {KEY_ESC}},
    {"RightStickNothing", PadKeys::Menus, Pad({{3, kFull}, {4, kFull}}), {}},
    {"PauseInPlay", PadKeys::Play, Pad({}, {7}), {KEY_ESC}},
    {"NothingElseInPlay", PadKeys::Play, Pad({{7, -kFull}, {1, kFull}}, {0, 1}), {}},
    {"BackWhileWaitingForAKey", PadKeys::KeyWait, Pad({}, {1}), {KEY_ESC}},
    {"NothingElseWhileWaiting", PadKeys::KeyWait, Pad({{7, -kFull}}, {0, 7}), {}},
};

INSTANTIATE_TEST_SUITE_P(Controls, PadInMenus, ::testing::ValuesIn(kMenuKeysCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The pad's keys reach Allegro's key[] and key buffer as a press each,
// let go when the pad lets go; what the pad held as the feed changed
// waits to be let go. No keyboard driver here: only the feed touches them.
TEST(PadFeed, PressesAndLetsGoOfTheKeysTheMenusRead)
{
    ScopedSettings settings;
    // FeedPadKeys is given no layout, so the controls in use are set to the defaults first; the
    // axis and button numbers below count on them.
    UseControls(DefaultControls());
    const PadState rest = Pad(Triggers());
    const PadState down = Pad({{7, kFull}});
    const PadState start = Pad({}, {7});
    // The feed compares each state with the one before, and key[] and the buffer are shared by the
    // whole process. Starting from a pad at rest and an empty buffer makes every press seen below
    // one of this test's own.
    FeedPadKeys(rest, PadKeys::Menus);
    clear_keybuf();

    FeedPadKeys(down, PadKeys::Menus);
    EXPECT_TRUE(key[KEY_DOWN]);
    EXPECT_TRUE(keypressed()) << "a press enters the buffer";
    clear_keybuf();
    // The same state fed again is a key held down: key[] stays set, but nothing new may enter the
    // buffer, or a menu would move on with every feed.
    FeedPadKeys(down, PadKeys::Menus);
    EXPECT_TRUE(key[KEY_DOWN]);
    EXPECT_FALSE(keypressed()) << "held, not pressed again";
    FeedPadKeys(rest, PadKeys::Menus);
    EXPECT_FALSE(key[KEY_DOWN]);
    EXPECT_FALSE(keypressed());

    // Start pauses the game; still held as the pause menu opens, it is
    // not also the menu's Enter.
    FeedPadKeys(rest, PadKeys::Play);
    // The pad at rest was fed under Play just before, so this is a fresh press there and not one
    // carried over from the menus.
    FeedPadKeys(start, PadKeys::Play);
    EXPECT_TRUE(key[KEY_ESC]);
    clear_keybuf();
    // The pad has not changed, only the feed. Esc has to go up, since Play's key no longer
    // applies, and Enter may not go down until the button has been let go once.
    FeedPadKeys(start, PadKeys::Menus);
    EXPECT_FALSE(key[KEY_ESC]);
    EXPECT_FALSE(key[KEY_ENTER]);
    EXPECT_FALSE(keypressed());
    FeedPadKeys(rest, PadKeys::Menus);
    FeedPadKeys(start, PadKeys::Menus);
    EXPECT_TRUE(key[KEY_ENTER]) << "pressed anew, it counts";
    EXPECT_TRUE(keypressed());
    // Lets Enter go and empties the buffer, so that no later test finds a key still down.
    FeedPadKeys(rest, PadKeys::Menus);
    clear_keybuf();
}

// ---------------------------------------------------------------- bindings

TEST(KeyBindings, AKeyBelongsToOneActionAndKeysMoveUp)
{
    KeyBindings keys = DefaultControls().keys;
    // An ASSERT, because every string below is the result of the steps so far; from other defaults
    // they would all be wrong.
    ASSERT_EQ(Described(keys), "W UP|S DOWN|A|D|LEFT|RIGHT|SPACE");
    keys.Bind(6, 1, KEY_LCONTROL);  // fire: a second key
    EXPECT_EQ(Described(keys), "W UP|S DOWN|A|D|LEFT|RIGHT|SPACE LCONTROL");
    keys.Bind(6, 0, KEY_W);  // fire's first key is now W, which forward loses
    EXPECT_EQ(Described(keys), "UP|S DOWN|A|D|LEFT|RIGHT|W LCONTROL");
    // S takes the place of DOWN and leaves its own first place, which would give an empty first
    // place and then S. The keys move up, so S ends up first and alone.
    keys.Bind(1, 1, KEY_S);  // back's own first key into its second place
    EXPECT_EQ(Described(keys), "UP|S|A|D|LEFT|RIGHT|W LCONTROL");
    keys.Bind(2, 0, KEY_UP);  // forward's last key
    EXPECT_EQ(Described(keys), "-|S|UP|D|LEFT|RIGHT|W LCONTROL");
    // ActionOf gives the action's bit, not the index that Bind takes.
    EXPECT_EQ(keys.ActionOf(KEY_UP), ACTION_STEP_LEFT);
    EXPECT_EQ(keys.ActionOf(KEY_A), 0);
    // Empty places hold 0 as well, and forward has nothing else by now. Looking up 0 must still
    // find no action, or a missing key would count as bound to one.
    EXPECT_EQ(keys.ActionOf(0), 0);
}

// What an edited [controls] section gives, and the log line of each thing
// ignored.
struct ReadCase {
    const char* name;
    // The whole settings file with its section headers, unlike InputCase's controls, which hold
    // the entries alone.
    const char* text;
    const char* keys;  // as Described
    // A piece of each expected log line, in the order they are logged. An empty list means that
    // reading must log nothing.
    std::vector<const char*> logged;
};

void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class EditedControls : public ::testing::TestWithParam<ReadCase> {};

TEST_P(EditedControls, ReadOverTheDefaults)
{
    const ReadCase& c = GetParam();
    // No keycode table is in use here, so key names stand for the keys of the same name whatever
    // keyboard the tests run on.
    ScopedSettings settings(c.text);
    LogCapture log;
    Controls controls = ReadControls();
    EXPECT_EQ(Described(controls.keys), c.keys);
    std::vector<std::string> lines = log.Lines();
    // Has to stop the test on a mismatch: the loop below uses the index of a logged line for
    // c.logged too and would run past its end.
    ASSERT_EQ(lines.size(), c.logged.size()) << ::testing::PrintToString(lines);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(c.logged[i]), std::string::npos) << lines[i];
}

const char* const kDefaults = "W UP|S DOWN|A|D|LEFT|RIGHT|SPACE";

// A named entry replaces all of an action's keys, and a key named twice goes to the entry read
// last. With "fire = E" and then "forward = E W", fire ends up with no key at all. "none" empties
// an action without a log line, but a list in which no word is a key leaves the action as it was
// and logs that as well.
const ReadCase kReadCases[] = {
    {"NoFile", "", kDefaults, {}},
    {"OnlyConfig", "[config]\nLevel = 2\nforward = Z\n", kDefaults, {}},
    {"TwoKeys", "[controls]\nforward = Z UP\n", "Z UP|S DOWN|A|D|LEFT|RIGHT|SPACE", {}},
    {"CaseAndCommas", "[CONTROLS]\nFire = space, lcontrol\n", "W UP|S DOWN|A|D|LEFT|RIGHT|SPACE LCONTROL", {}},
    {"SameKeyTwice", "[controls]\nfire = SPACE SPACE\n", kDefaults, {}},
    {"None", "[controls]\nstep_left = none\n", "W UP|S DOWN|-|D|LEFT|RIGHT|SPACE", {}},
    {"NotAKey", "[controls]\nforward = QQ UP\n", "UP|S DOWN|A|D|LEFT|RIGHT|SPACE", {"forward: \"QQ\" is not a key"}},
    {"AllegroPrefixIsNoName", "[controls]\nforward = KEY_Z Z\n", "Z|S DOWN|A|D|LEFT|RIGHT|SPACE",
     {"\"KEY_Z\" is not a key"}},
    {"NoKeyLeft", "[controls]\nforward = QQ\n", kDefaults,
     {"forward: \"QQ\" is not a key", "forward: no key named; its keys are kept"}},
    {"Escape", "[controls]\nfire = ESC LCONTROL\n", "W UP|S DOWN|A|D|LEFT|RIGHT|LCONTROL",
     {"fire: ESC opens the pause menu"}},
    {"ThirdKey", "[controls]\nfire = SPACE LCONTROL RCONTROL\n", "W UP|S DOWN|A|D|LEFT|RIGHT|SPACE LCONTROL",
     {"fire: only 2 keys an action; RCONTROL ignored"}},
    {"KeyOfADefault", "[controls]\nfire = UP\n", "W|S DOWN|A|D|LEFT|RIGHT|UP",
     {"UP was bound to forward as well; it stays on fire, read last"}},
    {"KeyBoundTwiceStaysOnTheLast", "[controls]\nfire = E\nforward = E W\n", "E W|S DOWN|A|D|LEFT|RIGHT|-",
     {"E was bound to fire as well; it stays on forward, read last"}},
    {"UnknownEntry", "[controls]\njump = SPACE\n", kDefaults, {"no such entry as \"jump\""}},
    {"PadButtonNotANumber", "[controls]\npad_fire_button = A\n", kDefaults,
     {"pad_fire_button: \"A\" is not from -1 to 31; 0 kept"}},
    {"PadButtonTooHigh", "[controls]\npad_fire_button = 32\n", kDefaults, {"pad_fire_button: \"32\""}},
    {"PadAxisTooHigh", "[controls]\npad_turn_axis = 15\n", kDefaults, {"pad_turn_axis: \"15\" is not from -1 to 14"}},
    {"DeadZoneWhole", "[controls]\npad_dead_zone = 100\n", kDefaults, {"pad_dead_zone: \"100\" is not from 0 to 99"}},
    {"DeadZoneNone", "[controls]\npad_dead_zone = none\n", kDefaults, {"pad_dead_zone: \"none\""}},
};

INSTANTIATE_TEST_SUITE_P(Controls, EditedControls, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ControlsFile, PadEntriesAreRead)
{
    ScopedSettings settings("[controls]\npad_walk_axis = 4\npad_turn_axis = none\npad_dead_zone = 12\n");
    PadLayout pad = ReadControls().pad;
    EXPECT_EQ(pad.walkAxis, 4);
    // "none" and -1 both mean an axis that is not used; WriteControls writes it as -1.
    EXPECT_EQ(pad.turnAxis, kUnused);
    EXPECT_EQ(pad.deadZone, 12);
    EXPECT_EQ(pad.stepAxis, PadLayout().stepAxis);
}

// Written, the controls read back the same at the next start; [config]
// and what else the player keeps in the file stay as they were.
TEST(ControlsFile, RoundTrip)
{
    ScopedSettings settings("[config]\nLevel = 3\nMusic = 4\n\n[mine]\nnote = kept\n");
    // Covers each form an entry can be written in: one key, two keys, an action without keys, a
    // changed button, an unused axis and values left at their defaults.
    Controls controls = DefaultControls();
    controls.keys.Bind(0, 0, KEY_Z);
    controls.keys.Bind(6, 1, KEY_RCONTROL);
    controls.keys.Bind(3, 0, KEY_UP);  // forward keeps only Z
    controls.keys.Bind(2, 0, 0);       // step left without keys
    controls.pad.fireButton = 2;
    controls.pad.turnAxis = kUnused;
    controls.pad.deadZone = 15;
    WriteControls(controls);

    // The whole file is compared, so the order of the entries and the blank line before the new
    // section are fixed too. The key_names line records that the keys are named by place, which
    // tells ReadControls how to take them.
    EXPECT_EQ(ReadTextFile(settings.path()),
              "[config]\nLevel = 3\nMusic = 4\n\n[mine]\nnote = kept\n\n[controls]\nkey_names = position\n"
              "forward = Z\nback = S DOWN\nstep_left = none\nstep_right = UP\nturn_left = LEFT\n"
              "turn_right = RIGHT\nfire = SPACE RCONTROL\n"
              "pad_walk_axis = 1\npad_step_axis = 0\npad_turn_axis = -1\npad_dpad_x_axis = 6\n"
              "pad_dpad_y_axis = 7\npad_fire_button = 2\npad_turn_left_button = 4\n"
              "pad_turn_right_button = 5\npad_select_button = 0\npad_back_button = 1\n"
              "pad_pause_button = 7\npad_dead_zone = 15\n");
    settings.Reopen();
    LogCapture log;
    Controls read = ReadControls();
    EXPECT_EQ(read.keys, controls.keys);
    EXPECT_TRUE(read.pad == controls.pad);
    // A file that the game wrote itself must be read without a single complaint.
    EXPECT_TRUE(log.Lines().empty()) << ::testing::PrintToString(log.Lines());
    EXPECT_EQ(ReadSetting("Level"), 3);
}

// ---------------------------------------------------------------- keys by place

// Allegro's tables from X keycodes to scancodes for the keys that type,
// as its X11 driver makes them: by the letter each layout prints. On fr
// Q and A, W and Z swap places and M sits where US has the semicolon.
struct LayoutTable {
    // Keycodes that a layout does not list stay 0, which is no scancode.
    std::array<int, kKeycodes> table{};
    // Pairs of keycode and scancode. The keycode is used as an index without a check, so it has to
    // be below kKeycodes.
    LayoutTable(std::initializer_list<std::pair<int, int>> keys)
    {
        for (const auto& k : keys)
            table[k.first] = k.second;
    }
};

const LayoutTable kUs = {
    {24, KEY_Q}, {25, KEY_W}, {38, KEY_A}, {39, KEY_S}, {40, KEY_D}, {47, KEY_COLON},
    {52, KEY_Z}, {58, KEY_M}, {59, KEY_COMMA},
};
// To find the place named W on fr, look up W in kUs, which is keycode 25, and read 25 here: KEY_Z.
// COLON goes by way of 47 to KEY_M. Both tables hold the same nine scancodes, so each key has
// exactly one place; the round trip through the names further down depends on that.
const LayoutTable kFr = {
    {24, KEY_A}, {25, KEY_Z}, {38, KEY_Q}, {39, KEY_S}, {40, KEY_D}, {47, KEY_M},
    {52, KEY_W}, {58, KEY_COMMA}, {59, KEY_COLON},
};

// The layout the keys are read on, for one test.
class ScopedLayout {
public:
    // A null layout stands for running without X, where a place name is simply the key of that
    // name. The table is handed over as a pointer, so the layout should outlive this object; kUs
    // and kFr do.
    explicit ScopedLayout(const LayoutTable* layout) { UseKeycodeTable(layout ? layout->table.data() : nullptr); }
    // Goes back to no table, not to the one in use before. Two of these must therefore not
    // overlap: the inner one's end would leave the outer one without its layout.
    ~ScopedLayout() { UseKeycodeTable(nullptr); }
    // A copy would drop the table when it was destroyed, while the original was still meant to be
    // in force.
    ScopedLayout(const ScopedLayout&) = delete;
    ScopedLayout& operator=(const ScopedLayout&) = delete;
};

struct PlaceCase {
    const char* name;
    const LayoutTable* layout;
    const char* text;  // the [controls] section's entries
    const char* keys;  // as Described, by Allegro's names of the keys read
    std::vector<const char*> logged;
};

void PrintTo(const PlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeysByPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(KeysByPlace, ReadOnTheLayoutInForce)
{
    const PlaceCase& c = GetParam();
    // Comes before ReadControls because the layout decides both what the names in the file mean
    // and which keys the defaults are.
    ScopedLayout layout(c.layout);
    ScopedSettings settings(std::string("[controls]\n") + c.text);
    LogCapture log;
    EXPECT_EQ(Described(ReadControls().keys), c.keys);
    std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), c.logged.size()) << ::testing::PrintToString(lines);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(c.logged[i]), std::string::npos) << lines[i];
}

// The marker decides how names are read wherever it stands in the section, and in any case of
// letters. With "forward = W" on fr, position gives KEY_Z and label gives KEY_W. The label cases
// still show step left on Q, because an action that the file does not name keeps its default by
// place.
const PlaceCase kPlaceCases[] = {
    // The defaults keep their places: Z Q S D on fr.
    {"DefaultsOnUs", &kUs, "", "W UP|S DOWN|A|D|LEFT|RIGHT|SPACE", {}},
    {"DefaultsOnFr", &kFr, "", "Z UP|S DOWN|Q|D|LEFT|RIGHT|SPACE", {}},
    {"PlacesOnUs", &kUs, "key_names = position\nforward = W UP\nfire = COLON\n",
     "W UP|S DOWN|A|D|LEFT|RIGHT|COLON", {}},
    {"PlacesOnFr", &kFr, "key_names = position\nforward = W UP\nfire = COLON\n",
     "Z UP|S DOWN|Q|D|LEFT|RIGHT|M", {}},
    {"PlacesWithoutX", nullptr, "key_names = position\nforward = Z\n", "Z|S DOWN|A|D|LEFT|RIGHT|SPACE", {}},
    {"KeysThatTypeNothingAreThemselves", &kFr, "key_names = position\nforward = UP LCONTROL\n",
     "UP LCONTROL|S DOWN|Q|D|LEFT|RIGHT|SPACE", {}},
    {"MarkerAfterTheKeys", &kFr, "forward = W\nKEY_NAMES = Position\n", "Z|S DOWN|Q|D|LEFT|RIGHT|SPACE", {}},
    // A file from before names keys as Allegro read them: on fr, W is the
    // key printed W, where US has Z.
    {"FileFromBeforeOnFr", &kFr, "forward = W\nstep_left = A\n", "W|S DOWN|A|D|LEFT|RIGHT|SPACE", {}},
    {"FileFromBeforeOnUs", &kUs, "forward = Z\n", "Z|S DOWN|A|D|LEFT|RIGHT|SPACE", {}},
    {"LabelsSaidSo", &kFr, "key_names = label\nforward = W\n", "W|S DOWN|Q|D|LEFT|RIGHT|SPACE", {}},
    {"UnknownNamingReadAsBefore", &kFr, "key_names = qwerty\nforward = W\n", "W|S DOWN|Q|D|LEFT|RIGHT|SPACE",
     {"key_names: \"qwerty\" is not position or label; keys read as labels"}},
};

INSTANTIATE_TEST_SUITE_P(Controls, KeysByPlace, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Saved on one layout, the keys are the same keys on another: the file
// names places, written from whatever the layout prints.
TEST(KeysByPlace, WrittenOnOneLayoutPlayTheSameKeysOnAnother)
{
    ScopedSettings settings;
    Controls written;
    {
        // In a block of its own, so that the US table is gone before the fr one is set further
        // down.
        ScopedLayout us(&kUs);
        written = DefaultControls();
        // The key at keycode 47, which reads as KEY_M on fr. It shows that a key the player chose
        // moves with its place just as the defaults do.
        written.keys.Bind(6, 1, KEY_COLON);
        WriteControls(written);
    }
    std::string file = ReadTextFile(settings.path());
    for (const char* line : {"key_names = position\n", "forward = W UP\n", "step_left = A\n", "fire = SPACE COLON\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << "in\n" << file;

    settings.Reopen();
    // Set before both ReadControls and DefaultControls, as each works out its keys from the layout
    // in force at the call.
    ScopedLayout fr(&kFr);
    Controls read = ReadControls();
    Controls expected = DefaultControls();  // Z, Q by their places on fr
    expected.keys.Bind(6, 1, KEY_M);
    EXPECT_EQ(Described(read.keys), Described(expected.keys));
    EXPECT_EQ(Described(read.keys), "Z UP|S DOWN|Q|D|LEFT|RIGHT|SPACE M");

    // And written on fr, the file says the same as it did on US.
    WriteControls(read);
    // Writing goes the other way, from the key to its place: KEY_Z is written as W again and KEY_M
    // as COLON. Were the keys written by their own names, the file would change with every change
    // of layout.
    EXPECT_EQ(ReadTextFile(settings.path()), file);
}

TEST(KeysByPlace, EachPlaceNameReadsBackAsItsKey)
{
    for (const LayoutTable* table : {&kUs, &kFr}) {
        ScopedLayout layout(table);
        // Starts at 1, since 0 is no key, and takes in keys that neither table lists: those have
        // to come back as themselves.
        for (int scancode = 1; scancode < KEY_MAX; ++scancode) {
            std::string name = KeyPlaceName(scancode);
            ASSERT_FALSE(name.empty()) << "scancode " << scancode;
            // Three steps undo each other. On fr, KEY_Z has the place name "W", KeyFromName makes
            // that KEY_W, and KeyAtUsPlace turns KEY_W back into KEY_Z.
            EXPECT_EQ(KeyAtUsPlace(KeyFromName(name)), scancode) << name;
        }
    }
    ScopedLayout fr(&kFr);
    EXPECT_STREQ(KeyPlaceName(KEY_Z), "W");
    EXPECT_STREQ(KeyPlaceName(KEY_W), "Z");
    EXPECT_STREQ(KeyPlaceName(KEY_M), "COLON");
    EXPECT_STREQ(KeyPlaceName(KEY_UP), "UP");
    EXPECT_STREQ(KeyPlaceName(0), "");
}

// ---------------------------------------------------------------- names

TEST(KeyNames, EveryKeyHasOneNameThatReadsBack)
{
    for (int scancode = 1; scancode < KEY_MAX; ++scancode) {
        std::string name = KeyName(scancode);
        ASSERT_FALSE(name.empty()) << "scancode " << scancode;
        // The settings part an action's keys by spaces, so a name with a space in it would be read
        // as two keys.
        EXPECT_EQ(name.find(' '), std::string::npos) << name << ": one word in the settings";
        EXPECT_EQ(KeyFromName(name), scancode) << name;
        EXPECT_FALSE(KeyLabel(scancode).empty()) << name;
        EXPECT_LE(KeyLabel(scancode).size(), kKeyLabelLength) << name;
    }
    EXPECT_EQ(KeyFromName("lcontrol"), KEY_LCONTROL);
    EXPECT_EQ(KeyFromName("0_pad"), KEY_0_PAD);
    EXPECT_EQ(KeyFromName(""), 0);
    // "none" is not a key's name and gives 0, just as the empty string does. That it empties an
    // action is a rule of the settings entries, not of the names.
    EXPECT_EQ(KeyFromName("none"), 0);
    EXPECT_STREQ(KeyName(0), "");
    // KEY_MAX is one past the last scancode. It must give an empty string, and not a null pointer,
    // which EXPECT_STREQ would tell apart from "".
    EXPECT_STREQ(KeyName(KEY_MAX), "");
}

struct LabelCase {
    const char* name;
    int scancode;
    // What the layout has on the key, or 0 when no layout is known; the label then comes from the
    // scancode alone, as KEY_W gives "W".
    unsigned long keysym;
    // Plain letters are shown as capitals, and keys that type nothing get a fixed text. Other
    // characters go by X's name for them, such as eacute for 0xe9, and a dead key's name loses its
    // "dead_". A name that is too long is cut: twosuperior has eleven letters and keeps ten.
    const char* label;
};

void PrintTo(const LabelCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeyLabels : public ::testing::TestWithParam<LabelCase> {};

// The keysym is passed in, so labels for any layout can be checked without an X display.
TEST_P(KeyLabels, WhatTheLayoutPrintsOrAFixedLabel)
{
    const LabelCase& c = GetParam();
    EXPECT_EQ(KeyLabelForKeysym(c.scancode, c.keysym), c.label);
}

// Keysyms as X numbers them: Latin-1 for characters, 0xff00 and up for
// keys that type nothing.
const LabelCase kLabelCases[] = {
    {"LetterAsOnQwerty", KEY_W, 'w', "W"},
    {"LetterOnAzerty", KEY_W, 'z', "Z"},
    {"NoLayout", KEY_W, 0, "W"},
    {"Punctuation", KEY_1, '&', "&"},
    {"Space", KEY_SPACE, ' ', "Space"},
    {"Arrow", KEY_UP, 0xff52, "Up"},
    {"Ctrl", KEY_LCONTROL, 0xffe3, "L Ctrl"},
    {"Keypad", KEY_4_PAD, 0xff96, "Num 4"},
    {"AccentedLetter", KEY_2, 0xe9, "eacute"},
    {"DeadKey", KEY_OPENBRACE, 0xfe52, "circumflex"},
    {"LongNameCut", KEY_TILDE, 0xb2, "twosuperio"},
};

INSTANTIATE_TEST_SUITE_P(Controls, KeyLabels, ::testing::ValuesIn(kLabelCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
