// Platform start-up pieces; each returns true on success.
#pragma once

bool InitStandardAGL();
bool InitStandardAllegro();
bool InitTimers();
bool InitSimpleAGL();
bool InitFog(float start, float end, float density);

void frame_counter();
void logic_counter();

// Names the game's window. With GL on X11 the drawing window is one that
// AllegroGL made, not the one Allegro's set_window_title names.
void SetGameWindowTitle(const char* title);
