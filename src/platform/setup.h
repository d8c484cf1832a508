// Brings up Allegro, input, timers, the GL display, sound and the GL state
// every frame relies on. Throws a C string on failure.
#pragma once

#include <functional>

#include "platform/display.h"

// `chooseDisplay` is asked which display to open once Allegro runs (the
// settings can be read by then, and are the caller's to open).
void Setup(const std::function<DisplayChoice()>& chooseDisplay);
