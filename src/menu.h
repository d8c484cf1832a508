// The front end: language screen, main/pause menu, options and help.
#pragma once

// Returns 1 to play or continue, -1 to restart from the first map, 0 to quit.
int Menu(bool inGame);
