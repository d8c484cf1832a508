// Player control: the fire cooldown and the pointer input that turning reads.
#pragma once

// Ticks until the next burst may leave. One for the whole run: a cooldown
// running at a level change or a retry carries over.
extern int timeToBullet;

// The pointer as the player control sees it. The game reads Allegro's
// mouse; tests, which run without a mouse driver, put their own here.
struct PointerInput {
    int (*readMickeysX)();  // horizontal movement since the last reading
    void (*recentre)();     // puts the pointer back in the middle of the screen
};
extern PointerInput pointerInput;
