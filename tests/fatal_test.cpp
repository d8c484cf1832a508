// The text the entry function shows for whatever ended the game.
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <string>

#include "app/fatal.h"
#include "base/error.h"

namespace {

// The exception goes through a real throw because FatalErrorText is given just a buffer and its
// size, so it has to look at the exception being handled. The call must therefore stay inside the
// catch block. Building the returned string there also copies the text before the local buffer
// goes away.
template <class Thrown>
std::string TextFor(Thrown thrown)
{
    try {
        throw thrown;
    } catch (...) {
        char room[512];
        return FatalErrorText(room, sizeof room);
    }
}

TEST(FatalErrorText, EveryKindOfExceptionGetsAText)
{
    EXPECT_EQ(TextFor(FatalError("Can't load clouds.it")), "Can't load clouds.it");
    EXPECT_EQ(TextFor(GameError{"This map is broken", Severity::Drop}), "This map is broken");
    EXPECT_EQ(TextFor(std::bad_alloc()), "The game ran out of memory and has to stop.");
    EXPECT_EQ(TextFor(std::runtime_error("vector too long")),
              "The game stopped after an unexpected error: vector too long");
    EXPECT_EQ(TextFor(42), "The game stopped after an unknown error.");
    // Passed by value, the literal arrives as a const char*, which gets the same text as the int
    // above.
    EXPECT_EQ(TextFor("a bare text"), "The game stopped after an unknown error.")
        << "a text is no longer one of the game's own errors";
}

}  // namespace
