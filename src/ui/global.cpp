#include "ui/global.h"

bool g_english = true;

std::string Translate(std::string text)
{
    if (g_english)
        return text;
    // Only plain ASCII a-z change; bytes of 0x80 and above are left alone
    // whatever they stand for in the player's code page.
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 0x20);
    }
    return text;
}
