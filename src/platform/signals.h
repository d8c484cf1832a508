// Ending the game from outside: a logout, Ctrl+C or a plain kill.
#pragma once

// Makes SIGTERM, SIGINT and SIGHUP end the game as the window's close
// button does: every menu and the main loop see closeRequested and back
// out, the settings are saved on the way and the program exits with 0.
// Allegro puts in handlers of its own that shut it down from inside the
// signal handler, where it can deadlock on its own locks or abort; so this
// must run after Allegro is started, to take their place.
void InstallQuitSignals();
