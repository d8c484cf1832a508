// The records as the menus show them: the Records screen's rows for the
// collection being played (or, from the start menu, the campaign), and the
// start menu that can play a best run back in the window.
#pragma once

#include <string>

class FramePacer;
struct MapSource;

// The Records screen lists the source's maps with their par, best time
// and its date, from the records in `folder`.
void OfferRecords(const MapSource& source, const std::string& folder);

// The start menu; a best run chosen on the Records screen plays back in the
// window (Escape stops it) and the main menu comes back. Returns as Menu
// does (0 when the player quit).
int RunStartMenu(const std::string& manifest, FramePacer& pacer);
// What the start menu goes on to after it returned `choice` (from any way
// into it, the Levels screen's notice among them): each best run chosen is
// watched and the main menu comes back, until another choice.
int WatchChosenRuns(int choice, const std::string& manifest, FramePacer& pacer);
