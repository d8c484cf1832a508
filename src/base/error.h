// What every layer throws when it cannot go on: the text the player is
// shown and how far it reaches. Thrown by value, caught by const reference.
#pragma once

#include <string>
#include <utility>

enum class Severity {
    Fatal,  // the program shows the text and ends
    Drop,   // the text is shown and play goes back to the menu
};

struct GameError {
    std::string text;
    Severity severity = Severity::Fatal;
};

// The game ends with this text.
inline GameError FatalError(std::string text)
{
    return GameError{std::move(text), Severity::Fatal};
}
