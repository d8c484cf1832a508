// One tick of the player's input: everything the rules of play read of the
// keyboard and the mouse. The platform fills one per tick (ReadTickInput,
// platform/readinput.h); tests, demos and the headless tools build their
// own and hand it to the same rules.
#pragma once

#include <cstdint>

// What is held during the tick, one bit each.
enum : uint16_t {
    INPUT_RIGHT = 1 << 0,
    INPUT_LEFT = 1 << 1,
    INPUT_W = 1 << 2,
    INPUT_UP = 1 << 3,
    INPUT_S = 1 << 4,
    INPUT_DOWN = 1 << 5,
    INPUT_A = 1 << 6,
    INPUT_D = 1 << 7,
    INPUT_SPACE = 1 << 8,
    INPUT_FIRE_BUTTON = 1 << 9,  // the left mouse button
};
constexpr uint16_t kInputAllButtons = (1 << 10) - 1;

struct TickInput {
    uint16_t buttons = 0;  // INPUT_* bits
    int32_t mickeysX = 0;  // horizontal mouse movement since the last tick; right is positive

    bool Held(uint16_t button) const { return (buttons & button) != 0; }
    bool operator==(const TickInput& o) const { return buttons == o.buttons && mickeysX == o.mickeysX; }
    bool operator!=(const TickInput& o) const { return !(*this == o); }
};
