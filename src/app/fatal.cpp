#include "app/fatal.h"

#include <cstdio>
#include <exception>
#include <new>

const char* FatalErrorText()
{
    static char text[512];
    try {
        // cppcheck-suppress rethrowNoCurrentException // called only inside a catch block
        throw;
    } catch (const char* thrown) {
        return thrown ? thrown : "The game stopped after an unknown error.";
    } catch (const std::bad_alloc&) {
        return "The game ran out of memory and has to stop.";
    } catch (const std::exception& error) {
        snprintf(text, sizeof text, "The game stopped after an unexpected error: %s", error.what());
        return text;
    } catch (...) {
        return "The game stopped after an unknown error.";
    }
}
