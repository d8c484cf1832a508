// The front end: language screen, main/pause menu, options and help.
#pragma once

#include <string>

// Menu's result when a row of the Levels screen was chosen, from the start
// menu or the pause menu: ChosenLevels() says which (0 the campaign, then
// the packs as offered, see ui/levels.h).
const int kMenuLevels = 2;

// Returns 1 to play or continue, -1 to restart from the first map, 0 to quit,
// kMenuLevels to play what the Levels screen chose.
// Without keepsProgress (a map played alone) Restart leaves "Level" as it is.
// Without askLanguage the start menu skips the language question (asked
// already in this run).
int Menu(bool inGame, bool keepsProgress = true, bool askLanguage = true);

// Back to the Levels screen after a pack was left: the notice first (when
// there is one), then the screen; its Back leads to the start menu.
// Returns as Menu does.
int LevelsMenu(const std::string& notice);
int ChosenLevels();

// The main menu's title word is drawn from a generator of the menus' own,
// seeded from the clock; the world's numbers are never touched. Tests seed
// it to know the words.
void SeedTitleWords(unsigned seed);
