// Platform side of the pointer: follows the window's keyboard focus and, on
// X11, stops Allegro from warping the pointer while the focus is elsewhere,
// holds the pointer in the window while the game plays and reads the
// player's motion from the X server itself.
#include "platform/pointer.h"

#include <allegro.h>

#include "platform/display.h"

#ifdef ALLEGRO_UNIX
#include <xalleg.h>
#endif

namespace {

bool ours = true;
// Whether the last reading put the pointer in the middle of the window:
// only then is its distance from the middle the player's motion.
bool centred = false;

#ifdef ALLEGRO_UNIX
// Whether the game holds the pointer (an X pointer grab confined to the
// window, the cursor hidden), and the cursor it shows meanwhile.
bool held = false;
Cursor hidden = None;
// The window's place on the screen and Allegro's word on whether the
// pointer is over it, at the last reading: a change in either between two
// readings moved the pointer within the window without the player.
int lastOriginX = 0, lastOriginY = 0;
int lastOver = -1;

// Under the X lock.
Cursor HiddenCursor()
{
    if (hidden == None) {
        static const char blank[1] = {0};
        Pixmap pixmap = XCreateBitmapFromData(_xwin.display, _xwin.window, blank, 1, 1);
        if (pixmap == None)
            return None;
        XColor black = {};
        hidden = XCreatePixmapCursor(_xwin.display, pixmap, pixmap, &black, &black, 0, 0);
        XFreePixmap(_xwin.display, pixmap);
    }
    return hidden;
}

// Under the X lock. Confined to the window, the pointer cannot leave it
// however fast it moves, and a desktop that sees the grab (XWayland makes
// it a pointer constraint) keeps its own pointer there too. Another
// program holding the pointer, or a window not shown yet, leaves the game
// to warping alone; it asks again at the next reading.
void HoldPointer()
{
    if (held || !_xwin.window)
        return;
    int result = XGrabPointer(_xwin.display, _xwin.window, True,
                              ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync,
                              _xwin.window, HiddenCursor(), CurrentTime);
    held = result == GrabSuccess;
}
#endif

// Reading mickeys puts Allegro's X11 mouse into a mode in which it warps the
// pointer back to the window's centre as it moves over the window, focus
// or not, until about two seconds after the last reading, and then warps
// it once more. Leaving that mode at once keeps the pointer where the
// player moves it.
void ReleasePointer()
{
    centred = false;
#ifdef ALLEGRO_UNIX
    if (_xwin.display) {
        XLOCK();
        if (held) {
            XUngrabPointer(_xwin.display, CurrentTime);
            // At once, not with the next request whenever that comes.
            XFlush(_xwin.display);
            held = false;
        }
        _xwin.mouse_warped = 0;
        XUNLOCK();
    }
#endif
}

}  // namespace

void ForgetPointer()
{
    centred = false;
}

void LetPointerGo()
{
    ReleasePointer();
}

bool PointerIsOurs()
{
    bool now = WindowHasFocus();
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

// Allegro's X11 mickeys lose motion: position_mouse() clears the count
// that its event thread may have just added to, and in the mode that
// reading the count switches on, that thread warps the pointer itself and
// drops the moves that reach it before its warp has. position_mouse() does
// not move the X pointer at all here (it does so only for a hardware
// cursor). So the pointer is asked of the X server and moved back by just
// as much as was read: a move that reaches the server in between stays as
// a distance from the middle and counts in the next tick.
bool TakePointerMotion(int& mickeysX)
{
    mickeysX = 0;
#ifdef ALLEGRO_UNIX
    if (!_xwin.display)
        return false;
    int windowW = 0, windowH = 0;
    WindowSize(windowW, windowH);
    int middleX = windowW / 2, middleY = windowH / 2;
    XLOCK();
    HoldPointer();
    Window root, child;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    bool onScreen = XQueryPointer(_xwin.display, _xwin.window, &root, &child, &rootX, &rootY, &x, &y, &buttons);
    // A pointer outside the window is the desktop's; one that came in, or
    // a window that moved under it, starts from where it is now.
    bool inside = onScreen && x >= 0 && y >= 0 && x < windowW && y < windowH;
    int originX = rootX - x, originY = rootY - y;
    int over = _mouse_on ? 1 : 0;
    if (originX != lastOriginX || originY != lastOriginY || over != lastOver)
        centred = false;
    lastOriginX = originX;
    lastOriginY = originY;
    lastOver = over;
    if (inside && centred) {
        mickeysX = x - middleX;
        XWarpPointer(_xwin.display, None, None, 0, 0, 0, 0, middleX - x, middleY - y);
    } else if (inside) {
        // Wherever it was left is no turn.
        XWarpPointer(_xwin.display, None, _xwin.window, 0, 0, 0, 0, middleX, middleY);
    }
    centred = inside;
    // Left to itself, Allegro would warp the pointer as well.
    _xwin.mouse_warped = 0;
    XUNLOCK();
    return true;
#else
    return false;
#endif
}
