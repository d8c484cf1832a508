// The front end: language screen, main/pause menu, options and help.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Returns 1 to play or continue, -1 to restart from the first map, 0 to quit,
// kMenuWatch (the start menu only) to watch the best run ChosenBestRun()
// names. Without keepsProgress (a map played alone) Restart leaves "Level"
// as it is. Without askLanguage the start menu begins at the main menu (back
// from watching a run).
constexpr int kMenuWatch = 2;
int Menu(bool inGame, bool keepsProgress = true, bool askLanguage = true);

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
