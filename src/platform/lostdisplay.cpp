#include "platform/lostdisplay.h"

#include <X11/Xlib.h>
#include <atomic>
#include <string>
#include <unistd.h>

#include "base/debug.h"

namespace {

void (*finish)() = nullptr;
std::atomic<bool> ending{false};

// Xlib calls this on the thread whose call found the connection broken,
// with its own lock on the display taken and, on Allegro's input thread or
// in the pointer code, Allegro's X lock too: any other thread that touches
// X from now on waits for ever, which is what keeps the main thread from
// drawing into a display that is gone. It must not return, or Xlib calls
// exit(1), and exit runs Allegro's atexit handler, which waits for those
// locks or shuts Allegro down while the main thread still uses it.
int DisplayLost(Display* display)
{
    if (ending.exchange(true)) {
        // A second thread found it too; the first one ends the program.
        for (;;)
            pause();
    }
    const char* name = display ? DisplayString(display) : nullptr;
    LogLineNow(__FILE__, __LINE__,
               std::string("The display \"") + (name ? name : "") +
                   "\" was lost (its X server ended or the connection to it broke); the game ends");
    if (finish)
        finish();
    // _exit and not exit, for the reason above. The atexit handlers would
    // only close the window and the sound: every file the game keeps is
    // written whole (virus.cfg through a new file renamed over the old), so
    // ending here leaves each as it was or as it was last saved.
    _exit(0);
}

}  // namespace

void EndWhenDisplayLost(void (*lastWords)())
{
    finish = lastWords;
    XSetIOErrorHandler(DisplayLost);
}

void EndIfDisplayLost(Display* display)
{
    if (!display)
        return;
    // SIGPIPE is ignored (signals.cpp), so a write to a server that is
    // gone fails and reaches the handler, which never returns.
    XSync(display, False);
}
