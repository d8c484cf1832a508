// The Levels screen: the campaign and every installed level pack, each with
// how far the player got, and the notice a pack that cannot be played
// leaves.
#pragma once

#include <string>
#include <vector>

struct FONT;

struct LevelsRow {
    std::string name;
    int finished = 0;
    int maps = 0;
};

// What the screen lists, the campaign first. With only the campaign the
// main menu has no Levels entry.
void OfferLevels(std::vector<LevelsRow> rows);
const std::vector<LevelsRow>& OfferedLevels();

// "name  3 of 8", a long name shortened so the row fits the picture.
std::string LevelsLabel(const LevelsRow& row);

// The row chosen, or -1 when the screen was left with Back or Escape.
int RunLevels(FONT* font);

// The text in lines that fit the picture, then OK.
void RunNotice(FONT* font, const std::string& text);

// Splits a text at blanks into lines of at most `width` characters; a word
// longer than that is cut.
std::vector<std::string> WrapText(const std::string& text, size_t width);
