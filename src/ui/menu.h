// The front end: language screen, main/pause menu, options and help.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Menu's result when a row of the Levels screen was chosen, from the start
// menu or the pause menu: ChosenLevels() says which (0 the campaign, then
// the packs as offered, see ui/levels.h).
constexpr int kMenuLevels = 2;
// The start menu's result for watching the best run ChosenBestRun() names.
constexpr int kMenuWatch = 3;

// Returns 1 to play or continue, -1 to restart from the first map, 0 to quit,
// kMenuLevels to play what the Levels screen chose, kMenuWatch (the start
// menu only) to watch a best run. Without keepsProgress (a map played alone)
// Restart leaves "Level" as it is. Without askLanguage the start menu skips
// the language question (asked already in this run).
int Menu(bool inGame, bool keepsProgress = true, bool askLanguage = true);

// Back to the Levels screen after a pack was left: the notice first (when
// there is one), then the screen; its Back leads to the start menu.
// Returns as Menu does.
int LevelsMenu(const std::string& notice);
int ChosenLevels();

// What the Records screen lists, from whoever keeps the records: a row per
// map, in English, and the demo of its best run ("" for none). With no list
// given the Options screen has no Records entry.
struct RecordsList {
    std::vector<std::string> rows;
    std::vector<std::string> demos;
};
void SetRecordsList(std::function<RecordsList()> list);
// The demo of the run chosen on the Records screen.
std::string ChosenBestRun();

// The main menu's title word is drawn from a generator of the menus' own,
// seeded from the clock; the world's numbers are never touched. Tests seed
// it to know the words.
void SeedTitleWords(unsigned seed);
