// Ending the game from outside: a logout, Ctrl+C or a plain kill.
#pragma once

// Makes SIGTERM, SIGINT and SIGHUP end the game as the window's close
// button does: every menu and the main loop see closeRequested and back
// out, the settings are saved on the way and the program exits with 0.
// Called first thing in main, so that a signal at any moment is one of
// these; a SIGHUP the program was started ignoring (nohup) stays ignored,
// and the game plays on after the terminal closes.
void InstallQuitSignals();

// Allegro's start puts in handlers of its own that shut Allegro down from
// inside the signal handler, where it can deadlock on its own locks or
// abort. Between these two calls the quit signals wait; the second puts
// the game's handlers back in place of Allegro's and lets a signal that
// came meanwhile through to them.
void HoldQuitSignals();
void ReleaseQuitSignals();
