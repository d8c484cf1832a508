// The keys the menus and the pause read from Allegro's key[] and key
// buffer, with the pad's presses fed in as the keys they stand for: the
// menus then work with the pad without knowing it.
#pragma once

#include "platform/pad.h"

// Polls the keyboard, then feeds it the pad (FeedPadKeys on ReadPad).
void PollKeys(PadKeys feed);

// Holds down in key[] the keys the pad stands for (PadMenuKeys); a key
// the pad newly holds also enters the key buffer, as a key press does, and
// one it no longer holds goes up. What the pad held when `feed` changed
// counts only once let go, so the button that opened a menu does not also
// act in it.
void FeedPadKeys(const PadState& pad, PadKeys feed);

// Waits for a key to go down that was not down already (a modifier such
// as Ctrl counts, though it types nothing) and returns its scancode, once
// it is up again; 0 when the window is closed meanwhile. The pad's back
// button counts as Escape.
int WaitForNewKey();
