// Platform start-up pieces; each returns true on success, and on failure
// leaves Allegro's reason in the log.
#pragma once

bool InitStandardAGL();
bool InitStandardAllegro();
bool InitTimers();
bool InitSimpleAGL();
bool InitFog(float start, float end, float density);

// Shows the text of a fatal error in a message box, or on standard error
// when Allegro could not start (no display to show a box on).
void ShowFatalMessage(const char* text);

void frame_counter();
void logic_counter();

// Names the game's window. With GL on X11 the drawing window is one that
// AllegroGL made, not the one Allegro's set_window_title names.
void SetGameWindowTitle(const char* title);
