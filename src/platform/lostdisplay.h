// The X display going away under the game: the session ends, the X server
// crashes, the connection of an X-forwarding SSH session drops.
#pragma once

// By default Xlib ends the program with exit(1) from inside the call that
// found its connection broken. On Allegro's input thread that shuts
// Allegro down under the main thread's feet (a crash); on the main thread
// inside Allegro's X lock, Allegro's exit handler waits for the lock that
// very thread holds (a hang). Instead the game writes why it ends to the
// log, lets `lastWords` finish what must reach the disk, and ends at once
// with status 0, as it does everywhere else.
//
// `lastWords` runs on whichever thread found the display gone, while the
// main thread may still be running: it must not touch the display or the
// GL, must not write through `debug` (LogLineNow instead), and may wait
// for the main thread only as long as the main thread needs to finish what
// it does without the display (a tick).
void EndWhenDisplayLost(void (*lastWords)());

typedef struct _XDisplay Display;  // NOLINT(bugprone-reserved-identifier): Xlib names it so, and this must match

// A round trip on `display`: if its server is gone, Xlib finds the
// connection broken and the end above follows, from this very call; if
// not, it returns having changed nothing. For where the game would
// otherwise end without touching the display again, so that its loss
// would go unsaid. The caller holds whatever lock guards `display`.
void EndIfDisplayLost(Display* display);
