// The language choice: every language but English shows texts in capitals.
#pragma once

#include <string>

extern bool g_english;

// The text as it is shown in the chosen language. The stored text is
// never changed; callers transform it again at every redraw.
std::string Translate(std::string text);
