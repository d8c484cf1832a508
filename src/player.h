// Player control: the fire cooldown. The input the player control reads
// comes in a TickInput (input.h).
#pragma once

// Ticks until the next burst may leave. One for the whole run: a cooldown
// running at a level change or a retry carries over.
extern int timeToBullet;
