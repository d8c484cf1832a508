// The gamepad, through Allegro's joystick driver: the first pad's axes
// and buttons, what they do in play, and the keys they stand for in the
// menus. Without a pad every state is at rest and nothing changes.
#pragma once

#include <cstdint>
#include <vector>

struct PadLayout;

// Allegro's limits: up to 5 sticks of up to 3 axes, and 32 buttons.
constexpr int kPadAxes = 15;
constexpr int kPadButtons = 32;
// An axis reads from -kPadAxisTravel (left, up) to kPadAxisTravel.
constexpr int kPadAxisTravel = 127;

struct PadState {
    int axes[kPadAxes] = {};
    uint32_t buttons = 0;  // bit b: button b held

    bool Held(int button) const { return button >= 0 && button < kPadButtons && (buttons >> button & 1u); }
    // -1, 0 or 1: the axis pushed past the dead zone toward - or +, or not.
    int Direction(int axis, int deadZone) const;
};

// Installs the joystick driver; logs whether a pad was found. Once, at
// start-up.
void StartPad();

// The first pad's state now, polled; at rest when there is none.
PadState ReadPad();

// The actions the pad holds in play: the left stick or the d-pad walks
// and steps, the turn axis or the two turn buttons turn, the fire button
// fires.
uint16_t PadActions(const PadState& pad, const PadLayout& layout);

// What the pad's keys are fed to.
enum class PadKeys {
    Play,      // the pause button is Escape
    Menus,     // the d-pad and the left stick are the arrows, select (or pause) is Enter, back is Escape
    KeyWait,   // while the Controls screen waits for a key: back is Escape, and nothing else counts
};

// The Allegro scancodes the pad holds down, for the menus and the pause.
std::vector<int> PadMenuKeys(const PadState& pad, const PadLayout& layout, PadKeys feed);
