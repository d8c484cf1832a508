/*
 * Advances the level one tick, spreading infection before objects, then input, are handled.
 */
#include "input.h"
#include "level.h"

void Level::RunTick(const TickInput& input)
{
    SpreadVirus();
    HandleObjects();
    HandleInput(input);
}
