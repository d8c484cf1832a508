// What the thrown-text check must find: each line below is one it flags.
#include <string>

void Literal() { throw "Error opening file"; }
void Kept(const std::string& text) { throw text.c_str(); }
void Caught()
{
    try {
        Literal();
    } catch (const char* text) {
    }
}
// throw "in a comment" is not code.
