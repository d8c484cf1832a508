// What the player's keys and pad do: up to two keys for each of the seven
// actions, and which pad axis and button does what. Kept in the settings'
// [controls] section, apart from [config]:
//
//   [controls]
//   key_names = position
//   forward = W UP
//   fire = SPACE
//   pad_fire_button = 0
//
// Keys go by the settings names of their places (platform/keynames.h), the
// same on every layout, "none" for an action without keys; an entry that
// is not there keeps its default. Without key_names = position (a file
// from before, or key_names = label) a name is the key Allegro reads as
// it on the layout in force: the key printed W, not the one at W's place.
#pragma once

#include <array>
#include <cstdint>

#include "sim/input.h"

constexpr int kKeysPerAction = 2;

// The actions in the order the Controls screen lists them, which is the
// order of their ACTION_ bits.
struct ActionName {
    uint16_t action;      // ACTION_*
    const char* setting;  // its entry in [controls]
    const char* label;    // its name on the Controls screen
};
extern const ActionName kActionNames[kActionCount];

// Each action's keys as scancodes, the first ones first; 0 fills the
// empty places. A key belongs to one action at most.
struct KeyBindings {
    std::array<std::array<int, kKeysPerAction>, kActionCount> keys{};

    // The action the key is bound to, or 0.
    uint16_t ActionOf(int scancode) const;
    // Puts the key at `place` (0 or 1) of the action at `index`, taking it
    // off wherever else it was; what was at that place is dropped. A place
    // past the action's keys becomes its last.
    void Bind(int index, int place, int scancode);

    bool operator==(const KeyBindings& o) const { return keys == o.keys; }
    bool operator!=(const KeyBindings& o) const { return keys != o.keys; }
};

// A pad axis or button that is not used.
constexpr int kUnused = -1;

// Which pad input does what. Axes are counted the way the driver lists
// them, which on Linux is the kernel's order (what jstest shows): a
// two-stick pad gives the left stick 0 and 1, the right stick 3 and 4 and
// the d-pad 6 and 7; buttons likewise (0 A, 1 B, 4 and 5 the shoulder
// buttons, 7 Start).
struct PadLayout {
    int walkAxis = 1;  // up walks forward, down back
    int stepAxis = 0;  // left steps left, right steps right
    int turnAxis = 3;
    int dpadXAxis = 6;  // steps, as the left stick does
    int dpadYAxis = 7;  // walks
    int fireButton = 0;
    int turnLeftButton = 4;
    int turnRightButton = 5;
    // In the menus: Enter and Escape; in play, the pause button is Escape.
    int selectButton = 0;
    int backButton = 1;
    int pauseButton = 7;
    // How far an axis must be pushed, in percent of its travel, before it
    // counts: a stick at rest seldom reads exactly 0.
    int deadZone = 30;

    bool operator==(const PadLayout& o) const;
};

struct Controls {
    KeyBindings keys;
    PadLayout pad;
};

// The controls a player has before changing anything: the keys W or Up,
// S or Down, A, D, Left, Right and Space.
Controls DefaultControls();

// The controls the settings hold, over the defaults. Entries are read in
// the order of the file; each thing ignored gets a line in debug.txt: a
// name that is not a key, Escape (it opens the pause menu), a third key, a
// pad number that is not one, an entry the game does not know. A key
// bound to two actions stays on the one read last.
Controls ReadControls();

// Stores every entry of [controls], keys by place, and saves the settings
// file.
void WriteControls(const Controls& controls);

// The controls play and the menus go by; the defaults until told.
const Controls& CurrentControls();
void UseControls(const Controls& controls);

// At start-up, once the settings are open: the controls from them, and
// the pad, if there is one.
void StartControls();
