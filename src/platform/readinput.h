// The platform side of the player's input: Allegro's keyboard and mouse,
// read once per tick into the rules' TickInput.
#pragma once

#include <cstdint>

#include "sim/input.h"

// The action an Allegro scancode is bound to, or 0 for a key bound to none.
uint16_t ActionForKey(int scancode);

// Polls Allegro's keyboard and mouse once, reads the mickeys and puts the
// pointer back in the middle of the window (only while the window has the
// focus).
TickInput ReadTickInput();
