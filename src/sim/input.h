// One tick of the player's input: everything the rules of play read of the
// keyboard, the mouse and the pad, as actions. The platform fills one per
// tick from whatever the actions are bound to (ReadTickInput,
// platform/readinput.h); tests, demos and the headless tools build their
// own and hand it to the same rules.
#pragma once

#include <cstdint>

// What the player does during the tick, one bit each.
enum : uint16_t {
    ACTION_FORWARD = 1 << 0,
    ACTION_BACK = 1 << 1,
    ACTION_STEP_LEFT = 1 << 2,
    ACTION_STEP_RIGHT = 1 << 3,
    ACTION_TURN_LEFT = 1 << 4,
    ACTION_TURN_RIGHT = 1 << 5,
    ACTION_FIRE = 1 << 6,
};
constexpr int kActionCount = 7;
constexpr uint16_t kAllActions = (1 << kActionCount) - 1;

struct TickInput {
    uint16_t actions = 0;  // ACTION_* bits
    int32_t mickeysX = 0;  // horizontal mouse movement since the last tick; right is positive

    bool Held(uint16_t action) const { return (actions & action) != 0; }
    bool operator==(const TickInput& o) const { return actions == o.actions && mickeysX == o.mickeysX; }
    bool operator!=(const TickInput& o) const { return !(*this == o); }
};
