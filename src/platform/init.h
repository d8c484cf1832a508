// Platform start-up pieces; each returns true on success, and on failure
// leaves Allegro's reason in the log.
#pragma once

#include <functional>

#include "platform/display.h"

// Allegro, input and timers, then the display `chooseDisplay` asks for
// (by then the settings can be read).
bool InitStandardAGL(const std::function<DisplayChoice()>& chooseDisplay);
bool InitStandardAllegro();
bool InitTimers();
// The GL display of the choice; on failure the message with Allegro's reason.
bool InitSimpleAGL(const DisplayChoice& choice);
bool InitFog(float start, float end, float density);

// Each step starts with Allegro's error text empty, so that what a failed
// step leaves there is its own reason and not an older one.
void ForgetAllegroError();
// Allegro's words for why the last step failed, for the log.
const char* AllegroReason();

// Shows the text of a fatal error in a message box, or on standard error
// when Allegro could not start (no display to show a box on), followed
// there by the line of the log that says why start-up failed.
void ShowFatalMessage(const char* text);

void frame_counter();
void logic_counter();

// Names the game's window. With GL on X11 the drawing window is one that
// AllegroGL made, not the one Allegro's set_window_title names.
void SetGameWindowTitle(const char* title);
