// The text shown when the game has to stop.
#pragma once

// Call inside a catch (...) block: the text for the exception being
// handled. The game's own errors are thrown C strings and are shown as
// they are; anything else (out of memory, a library's exception) gets a
// plain sentence instead of a silent abort. Allocates nothing, since the
// exception may be that memory ran out; the text stays valid until the
// next call.
const char* FatalErrorText();
