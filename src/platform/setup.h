// Brings up Allegro, input, timers, the 800x600 GL window, sound and the
// GL state every frame relies on. Throws a C string on failure.
#pragma once

void Setup();
