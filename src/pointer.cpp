// Platform side of the pointer: follows the window's keyboard focus and, on
// X11, stops Allegro from warping the pointer while the focus is elsewhere.
#include "pointer.h"

#include <allegro.h>
#include <atomic>

#ifdef ALLEGRO_UNIX
#include <xalleg.h>
#endif

namespace {

// The window starts with the focus as far as the game knows; the first
// switch-out tells otherwise.
std::atomic<bool> focused{true};
bool ours = true;
bool watching = false;

void SwitchedIn()
{
    focused = true;
}
END_OF_FUNCTION(SwitchedIn)

void SwitchedOut()
{
    focused = false;
}
END_OF_FUNCTION(SwitchedOut)

void Watch()
{
    if (watching || !system_driver)
        return;
    watching = true;
    LOCK_FUNCTION(SwitchedIn);
    LOCK_FUNCTION(SwitchedOut);
    set_display_switch_callback(SWITCH_IN, SwitchedIn);
    set_display_switch_callback(SWITCH_OUT, SwitchedOut);
}

// Reading mickeys puts Allegro's X11 mouse into a mode in which it warps the
// pointer back to the window's centre as it moves over the window, focus
// or not, until about two seconds after the last reading, and then warps
// it once more. Leaving that mode at once keeps the pointer where the
// player moves it.
void ReleasePointer()
{
#ifdef ALLEGRO_UNIX
    if (_xwin.display) {
        XLOCK();
        _xwin.mouse_warped = 0;
        XUNLOCK();
    }
#endif
}

}  // namespace

bool PointerIsOurs()
{
    Watch();
    bool now = focused;
    if (!now) {
        ReleasePointer();
    } else if (!ours) {
        // The pointer moved freely meanwhile: that is no turn.
        int x = 0, y = 0;
        get_mouse_mickeys(&x, &y);
    }
    ours = now;
    return now;
}
