// The text shown when the game has to stop.
#pragma once

#include <cstddef>

// Call inside a catch (...) block: the text for the exception being
// handled. The game's own errors (GameError) are shown as they are;
// anything else (out of memory, a library's exception) gets a plain
// sentence instead of a silent abort. Allocates nothing, since the
// exception may be that memory ran out: a sentence made here goes into
// `room`. The text lives as long as `room` and the exception being handled.
const char* FatalErrorText(char* room, size_t size);
