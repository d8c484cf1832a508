/*
 * Gives Level an empty input handler; calling it changes no state.
 */
#include "level.h"
void Level::HandleInput() {}
