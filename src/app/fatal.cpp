/*
 * Sorts the exception being handled by throwing it again and catching it by type, then gives a
 * sentence for the player.
 */
#include "app/fatal.h"

#include <cstdio>
#include <exception>
#include <new>

#include "base/error.h"

const char* FatalErrorText(char* room, size_t size)
{
    try {
        // cppcheck-suppress rethrowNoCurrentException // called only inside a catch block
        throw;
    } catch (const GameError& error) {
        return error.text.c_str();
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base, which would otherwise take it.
        return "The game ran out of memory and has to stop.";
    } catch (const std::exception& error) {
        snprintf(room, size, "The game stopped after an unexpected error: %s", error.what());
        return room;
    } catch (...) {
        return "The game stopped after an unknown error.";
    }
}
