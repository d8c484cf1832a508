#include "platform/controls.h"

#include <algorithm>
#include <allegro.h>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "base/debug.h"
#include "platform/keynames.h"
#include "platform/pad.h"
#include "platform/settings.h"

// A row's index here is also the index into KeyBindings::keys and into the default keys, so all
// three must keep the same order.
const ActionName kActionNames[kActionCount] = {
    {ACTION_FORWARD, "forward", "Forward"},       {ACTION_BACK, "back", "Backward"},
    {ACTION_STEP_LEFT, "step_left", "Step left"}, {ACTION_STEP_RIGHT, "step_right", "Step right"},
    {ACTION_TURN_LEFT, "turn_left", "Turn left"}, {ACTION_TURN_RIGHT, "turn_right", "Turn right"},
    {ACTION_FIRE, "fire", "Fire"},
};

namespace {

const char* const kSection = "controls";
// What an action without keys is written as.
const char* const kNoKey = "none";
// A file written before keys were kept by place names each key as Allegro
// read it on the player's layout: for a letter key, the letter printed on
// it. Read the same way, on the layout it was written on, such a file
// keeps its meaning; this entry marks the files whose names are places.
const char* const kKeyNames = "key_names";
const char* const kByPlace = "position";
const char* const kByLayout = "label";

// The pad's entries, each a field of PadLayout with the range it takes.
struct PadEntry {
    const char* setting;
    int PadLayout::*field;
    int low;
    int high;
};
const int kLastAxis = kPadAxes - 1;
const int kLastButton = kPadButtons - 1;
const int kMaxDeadZone = 99;  // 100 would make every axis dead
// Lookup, range check, comparison and saving all run over this table; a PadLayout field without a
// row would be left out of all four. A low end of kUnused is what lets an entry say "none".
const PadEntry kPadEntries[] = {
    {"pad_walk_axis", &PadLayout::walkAxis, kUnused, kLastAxis},
    {"pad_step_axis", &PadLayout::stepAxis, kUnused, kLastAxis},
    {"pad_turn_axis", &PadLayout::turnAxis, kUnused, kLastAxis},
    {"pad_dpad_x_axis", &PadLayout::dpadXAxis, kUnused, kLastAxis},
    {"pad_dpad_y_axis", &PadLayout::dpadYAxis, kUnused, kLastAxis},
    {"pad_fire_button", &PadLayout::fireButton, kUnused, kLastButton},
    {"pad_turn_left_button", &PadLayout::turnLeftButton, kUnused, kLastButton},
    {"pad_turn_right_button", &PadLayout::turnRightButton, kUnused, kLastButton},
    {"pad_select_button", &PadLayout::selectButton, kUnused, kLastButton},
    {"pad_back_button", &PadLayout::backButton, kUnused, kLastButton},
    {"pad_pause_button", &PadLayout::pauseButton, kUnused, kLastButton},
    {"pad_dead_zone", &PadLayout::deadZone, 0, kMaxDeadZone},
};

Controls& Current()
{
    // Built at the first call, so whoever asks before StartControls gets the defaults.
    static Controls current = DefaultControls();
    return current;
}

// Names are separated by blanks, as Allegro separates a list in its
// config files; commas are taken as blanks too.
std::vector<std::string> Words(std::string text)
{
    for (char& c : text)
        if (c == ',')
            c = ' ';
    std::istringstream in(text);
    std::vector<std::string> words;
    // Runs of blanks count as one, so "W, UP" gives two words and an empty text gives none.
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

int ActionIndex(const char* setting)
{
    for (int i = 0; i < kActionCount; ++i) {
        if (strcasecmp(kActionNames[i].setting, setting) == 0)
            return i;
    }
    return -1;
}

const PadEntry* FindPadEntry(const char* setting)
{
    for (const PadEntry& e : kPadEntries) {
        if (strcasecmp(e.setting, setting) == 0)
            return &e;
    }
    return nullptr;
}

// The keys of one action's entry, in order; the rest is logged. `none`
// tells whether the entry says "none".
std::vector<int> ReadKeys(const char* setting, const char* value, bool byPlace, bool& none)
{
    std::vector<int> keys;
    none = false;
    for (const std::string& word : Words(value)) {
        if (strcasecmp(word.c_str(), kNoKey) == 0) {
            none = true;
            continue;
        }
        int scancode = KeyFromName(word);
        if (byPlace)
            scancode = KeyAtUsPlace(scancode);
        if (!scancode) {
            debug << LOG_AT << "Controls: " << setting << ": \"" << word << "\" is not a key; ignored" << std::endl;
        } else if (scancode == KEY_ESC) {
            debug << LOG_AT << "Controls: " << setting << ": ESC opens the pause menu; ignored" << std::endl;
        } else if (std::find(keys.begin(), keys.end(), scancode) != keys.end()) {
            continue;
        } else if (keys.size() == kKeysPerAction) {
            debug << LOG_AT << "Controls: " << setting << ": only " << kKeysPerAction << " keys an action; "
                  << word << " ignored" << std::endl;
        } else {
            keys.push_back(scancode);
        }
    }
    return keys;
}

void ReadAction(KeyBindings& bindings, int index, const char* value, bool byPlace)
{
    const char* setting = kActionNames[index].setting;
    bool none = false;
    std::vector<int> keys = ReadKeys(setting, value, byPlace, none);
    // A slip of the pen (no name that is a key) leaves the action its keys;
    // only "none" takes them all.
    if (keys.empty() && !none) {
        debug << LOG_AT << "Controls: " << setting << ": no key named; its keys are kept" << std::endl;
        return;
    }
    bindings.keys[index].fill(0);
    for (int place = 0; place < static_cast<int>(keys.size()); ++place) {
        uint16_t other = bindings.ActionOf(keys[place]);
        if (other) {
            for (const ActionName& a : kActionNames) {
                if (a.action == other)
                    debug << LOG_AT << "Controls: " << KeyName(keys[place]) << " was bound to " << a.setting
                          << " as well; it stays on " << setting << ", read last" << std::endl;
            }
        }
        bindings.Bind(index, place, keys[place]);
    }
}

void ReadPadEntry(PadLayout& pad, const PadEntry& entry, const char* value)
{
    std::string text = value;
    // The dead zone has no unused state; "none" goes on to the number test there and is refused.
    if (strcasecmp(text.c_str(), kNoKey) == 0 && entry.low == kUnused) {
        pad.*entry.field = kUnused;
        return;
    }
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so an old error
    // would spoil a good number.
    errno = 0;
    long number = strtol(text.c_str(), &end, 10);
    // The whole text must be the number: "4x" stops at the x, and an empty text leaves end at its
    // start.
    bool whole = end != text.c_str() && *end == '\0' && errno == 0;
    if (!whole || number < entry.low || number > entry.high) {
        debug << LOG_AT << "Controls: " << entry.setting << ": \"" << text << "\" is not from " << entry.low << " to "
              << entry.high << "; " << pad.*entry.field << " kept" << std::endl;
        return;
    }
    pad.*entry.field = static_cast<int>(number);
}

std::string KeysText(const std::array<int, kKeysPerAction>& keys)
{
    std::string text;
    for (int scancode : keys) {
        if (!scancode)
            continue;
        if (!text.empty())
            text += " ";
        text += KeyPlaceName(scancode);
    }
    return text.empty() ? kNoKey : text;
}

// Whether the file names keys by their place. Anything but the two values
// is read as a file from before, which is what a file without the entry is.
bool NamesArePlaces()
{
    const char* value = get_config_string(kSection, kKeyNames, nullptr);
    if (!value)
        return false;
    if (strcasecmp(value, kByPlace) == 0)
        return true;
    if (strcasecmp(value, kByLayout) != 0)
        debug << LOG_AT << "Controls: " << kKeyNames << ": \"" << value << "\" is not " << kByPlace << " or "
              << kByLayout << "; keys read as " << kByLayout << "s" << std::endl;
    return false;
}

}  // namespace

uint16_t KeyBindings::ActionOf(int scancode) const
{
    // 0 marks an empty place, so without this test it would match the first one found.
    if (scancode <= 0)
        return 0;
    for (int i = 0; i < kActionCount; ++i) {
        for (int k : keys[i]) {
            if (k == scancode)
                return kActionNames[i].action;
        }
    }
    return 0;
}

void KeyBindings::Bind(int index, int place, int scancode)
{
    if (index < 0 || index >= kActionCount || place < 0 || place >= kKeysPerAction)
        return;
    // The key is taken off everywhere first, this action's other place included. With W and UP
    // bound, putting W at place 1 leaves 0 and UP, then 0 and W, and after packing W and 0. A
    // scancode of 0 skips this and just empties the place.
    if (scancode > 0) {
        for (auto& action : keys) {
            for (int& k : action) {
                if (k == scancode)
                    k = 0;
            }
        }
    }
    keys[index][place] = scancode;
    // Keys move up into the places emptied.
    for (auto& action : keys) {
        // remove keeps the order of the keys but leaves the tail unspecified, hence the fill with
        // zeros.
        auto end = std::remove(action.begin(), action.end(), 0);
        std::fill(end, action.end(), 0);
    }
}

bool PadLayout::operator==(const PadLayout& o) const
{
    for (const PadEntry& e : kPadEntries) {
        if (this->*e.field != o.*e.field)
            return false;
    }
    return true;
}

Controls DefaultControls()
{
    Controls controls;
    // W, A, S and D by their place on the keyboard, whatever the layout
    // prints there: Z, Q, S and D on AZERTY.
    const int defaults[kActionCount][kKeysPerAction] = {
        {KeyAtUsPlace(KEY_W), KEY_UP}, {KeyAtUsPlace(KEY_S), KEY_DOWN}, {KeyAtUsPlace(KEY_A), 0},
        {KeyAtUsPlace(KEY_D), 0},      {KEY_LEFT, 0},                   {KEY_RIGHT, 0},
        {KEY_SPACE, 0},
    };
    // The rows above stand in the order of kActionNames.
    for (int i = 0; i < kActionCount; ++i) {
        for (int k = 0; k < kKeysPerAction; ++k)
            controls.keys.keys[i][k] = defaults[i][k];
    }
    return controls;
}

Controls ReadControls()
{
    Controls controls = DefaultControls();
    const bool byPlace = NamesArePlaces();
    const char** names = nullptr;
    int count = list_config_entries(kSection, &names);
    for (int i = 0; i < count; ++i) {
        // An entry without a value is no entry: Allegro reads it as missing.
        const char* value = get_config_string(kSection, names[i], nullptr);
        if (!value)
            continue;
        if (strcasecmp(names[i], kKeyNames) == 0)
            continue;
        int action = ActionIndex(names[i]);
        const PadEntry* pad = FindPadEntry(names[i]);
        if (action >= 0)
            ReadAction(controls.keys, action, value, byPlace);
        else if (pad)
            ReadPadEntry(controls.pad, *pad, value);
        else
            debug << LOG_AT << "Controls: no such entry as \"" << names[i] << "\"; ignored" << std::endl;
    }
    free_config_entries(&names);
    return controls;
}

void WriteControls(const Controls& controls)
{
    set_config_string(kSection, kKeyNames, kByPlace);
    for (int i = 0; i < kActionCount; ++i)
        set_config_string(kSection, kActionNames[i].setting, KeysText(controls.keys.keys[i]).c_str());
    for (const PadEntry& e : kPadEntries)
        set_config_int(kSection, e.setting, controls.pad.*e.field);
    SaveSettings();
}

const Controls& CurrentControls()
{
    // A reference to the one static object, so a later UseControls shows through it.
    return Current();
}

void UseControls(const Controls& controls)
{
    Current() = controls;
}

void StartControls()
{
    UseControls(ReadControls());
    StartPad();
}
