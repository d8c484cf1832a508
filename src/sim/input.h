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

// The mouse turns the player in steps of an eleventh of a degree: one step
// per mickey at the slowest sensitivity, eleven at the fastest.
constexpr float kDegreesPerTurnStep = 1.0f / 11.0f;

struct TickInput {
    uint16_t actions = 0;  // ACTION_* bits
    // The mouse's turn this tick in kDegreesPerTurnStep, right positive,
    // already scaled by the player's sensitivity (MouseTurn).
    int32_t turn = 0;

    bool Held(uint16_t action) const { return (actions & action) != 0; }
    bool operator==(const TickInput& o) const { return actions == o.actions && turn == o.turn; }
    bool operator!=(const TickInput& o) const { return !(*this == o); }
};

// The turn of `mickeys` of horizontal mouse movement at a sensitivity of 0
// to 10: (sensitivity + 1) steps a mickey. A preference of the player's, so
// whoever makes the tick's input applies it, never the rules. Worked out in
// 64 bits and held to what a turn can hold.
constexpr int32_t MouseTurn(int sensitivity, int32_t mickeys)
{
    const int64_t turn = (static_cast<int64_t>(sensitivity) + 1) * mickeys;
    return turn > INT32_MAX ? INT32_MAX : turn < INT32_MIN ? INT32_MIN : static_cast<int32_t>(turn);
}
