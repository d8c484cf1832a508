// Whether the mouse pointer is the game's to use for turning: only while
// the game's window has the keyboard focus. Otherwise the pointer belongs
// to whatever the player is doing elsewhere, and the game neither reads
// it nor pulls it back into its window.
#pragma once

// True while the window has the focus. On losing it, hands the pointer
// back at once; on getting it back, forgets the movement made meanwhile,
// so the view does not jump.
bool PointerIsOurs();

// While the pointer is ours, on X11: how far the pointer has moved across
// since the last call, and the pointer put back in the middle of the
// window (the first call after the pointer became ours, or was forgotten,
// only centres it). Holds the pointer in the window until LetPointerGo.
// A pointer outside the window is not read. False without an X display:
// Allegro's mickeys are the measure there.
bool TakePointerMotion(int& mickeysX);

// The next reading only centres the pointer: whatever moved it since the
// last one (a pause, the window changing its size or place) is no turn.
// The pointer leaving or entering the window is noticed by the reading.
void ForgetPointer();

// Hands the pointer back to the desktop at once (free to leave the window,
// the cursor shown) and forgets it. For a pause, a message box and the end
// of play; losing the focus does it too.
void LetPointerGo();
