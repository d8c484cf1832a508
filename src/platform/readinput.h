// The platform side of the player's input: the keys as bound, the mouse
// and the pad, read once per tick into the rules' TickInput.
#pragma once

#include <cstdint>

#include "sim/input.h"

struct Controls;
struct PadState;

// The action an Allegro scancode is bound to now, or 0 for a key bound to
// none.
uint16_t ActionForKey(int scancode);

// The actions held: each key down in `keyDown` (indexed by scancode, as
// Allegro's key[] is) through the key bindings, and the pad through its
// layout.
uint16_t HeldActions(const Controls& controls, const volatile char* keyDown, const PadState& pad);

// Polls Allegro's keyboard, mouse and pad once, reads the mickeys and puts
// the pointer back in the middle of the window (only while the window has
// the focus). The mickeys turn the player at `sensitivity` (the setting
// "Sensitivity", 0 to 10).
TickInput ReadTickInput(int sensitivity);
