// The front end: language screen, main/pause menu, options and help.
#pragma once

// Returns 1 to play or continue, -1 to restart from the first map, 0 to quit.
// Without keepsProgress (a map played alone) Restart leaves "Level" as it is.
int Menu(bool inGame, bool keepsProgress = true);

// The main menu's title word is drawn from a generator of the menus' own,
// seeded from the clock; the world's numbers are never touched. Tests seed
// it to know the words.
void SeedTitleWords(unsigned seed);
