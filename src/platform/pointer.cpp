// Platform side of the pointer: follows the window's keyboard focus and, on
// X11, stops Allegro from warping the pointer while the focus is elsewhere,
// holds the pointer in the window while the game plays and reads the
// player's motion from the X server itself.
#include "platform/pointer.h"

#include <allegro.h>

#include "base/debug.h"
#include "platform/display.h"

#ifdef ALLEGRO_UNIX
#include <cmath>
#include <cstdlib>
#include <xalleg.h>
#include <X11/extensions/XInput2.h>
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

// The devices' own motion (XInput 2.1 raw motion, on a connection of the
// game's own, since Allegro's thread takes every event of its connection).
// Held in the window, the pointer stops at its edge and a fast move loses
// what goes past it; the devices' motion says how far it went. It is not
// the measure otherwise: a pointer moved to a place (a remote desktop, a
// shared keyboard and mouse, a tablet) reports the place as its motion.
Display* raw = nullptr;
int inputOpcode = -1;
bool rawTried = false;
bool rawSelected = false;
// Motion reported after the last reading's question: the next reading's.
double rawLater = 0;
int rawLaterEvents = 0;
// How many readings in a row found the pointer moved without any raw
// motion: under XWayland, the place where the desktop's pointer came into
// the window, which no hand moved it to. A server that sends no raw
// motion at all shows itself after a few.
int silentMoves = 0;
const int kSilentMovesTrusted = 3;
// Whether the last reading found the pointer stopped at the window's edge:
// until its warp back came, more of the move may have been stopped there.
bool wasStopped = false;

bool OpenRawMotion()
{
    if (rawTried)
        return raw != nullptr;
    rawTried = true;
    Display* display = XOpenDisplay(DisplayString(_xwin.display));
    if (!display) {
        debug << LOG_AT << "No second connection to the display for raw motion" << std::endl;
        return false;
    }
    int event = 0, error = 0;
    // From 2.1 on, raw motion comes whoever holds the pointer.
    int major = 2, minor = 1;
    if (!XQueryExtension(display, "XInputExtension", &inputOpcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success || (major == 2 && minor < 1)) {
        XCloseDisplay(display);
        debug << LOG_AT << "No XInput 2.1 raw motion: a fast move stops at the window's edge" << std::endl;
        return false;
    }
    raw = display;
    debug << LOG_AT << "Raw motion from XInput " << major << "." << minor << " past the window's edge" << std::endl;
    return true;
}

// Across motion, in the pointer's pixels, from the last call's request
// `asked` to this one's: each event names the last request the server had
// done when it came, so the motion splits exactly at the question asked
// on the same connection.
double TakeRawMotion(unsigned long asked, int& events)
{
    double dx = rawLater;
    events = rawLaterEvents;
    rawLater = 0;
    rawLaterEvents = 0;
    // Everything the devices did until now is in the queue after this.
    XSync(raw, False);
    while (XPending(raw)) {
        XEvent event;
        XNextEvent(raw, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != inputOpcode || !XGetEventData(raw, cookie))
            continue;
        if (cookie->evtype == XI_RawMotion) {
            const XIRawEvent* motion = static_cast<const XIRawEvent*>(cookie->data);
            // The values of the axes that moved, in axis order.
            bool now = cookie->serial < asked;
            ++(now ? events : rawLaterEvents);
            if (motion->valuators.mask_len > 0 && XIMaskIsSet(motion->valuators.mask, 0))
                (now ? dx : rawLater) += motion->valuators.values[0];
        }
        XFreeEventData(raw, cookie);
    }
    return dx;
}

void SelectRawMotion(bool on)
{
    if ((on && !OpenRawMotion()) || !raw || rawSelected == on)
        return;
    unsigned char mask[XIMaskLen(XI_RawMotion)] = {};
    if (on)
        XISetMask(mask, XI_RawMotion);
    XIEventMask events;
    events.deviceid = XIAllMasterDevices;
    events.mask_len = sizeof mask;
    events.mask = mask;
    XISelectEvents(raw, DefaultRootWindow(raw), &events, 1);
    // Nothing of the time in between counts.
    int dropped = 0;
    TakeRawMotion(NextRequest(raw), dropped);
    rawLater = 0;
    rawLaterEvents = 0;
    rawSelected = on;
}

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
// to warping alone; it asks again at the next reading. Asked `again`
// while held, the grab takes the place of the game's own, confinement and
// all.
void HoldPointer(bool again)
{
    if ((held && !again) || !_xwin.window)
        return;
    int result = XGrabPointer(_xwin.display, _xwin.window, True,
                              ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync,
                              _xwin.window, HiddenCursor(), CurrentTime);
    held = result == GrabSuccess;
    SelectRawMotion(held);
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
        SelectRawMotion(false);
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
    HoldPointer(false);
    Window root, child;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    // With raw motion, on its connection, where the place and the motion
    // can be told apart at the same instant.
    Display* asker = rawSelected ? raw : _xwin.display;
    unsigned long asked = NextRequest(asker);
    bool onScreen = XQueryPointer(asker, _xwin.window, &root, &child, &rootX, &rootY, &x, &y, &buttons);
    int rawEvents = 0;
    double rawX = rawSelected ? TakeRawMotion(asked, rawEvents) : 0;
    // A pointer outside the window is the desktop's, unless the game holds
    // it (then it got out only as said below); one that came in, or a
    // window that moved under it, starts from where it is now.
    bool inside = onScreen && x >= 0 && y >= 0 && x < windowW && y < windowH;
    bool read = inside || (held && onScreen);
    int originX = rootX - x, originY = rootY - y;
    // Held, the pointer crosses the window's border only as the grab
    // starts, or as said below.
    int over = _mouse_on ? 1 : 0;
    if (originX != lastOriginX || originY != lastOriginY || (over != lastOver && !held))
        centred = false;
    lastOriginX = originX;
    lastOriginY = originY;
    lastOver = over;
    if (read && centred) {
        mickeysX = x - middleX;
        bool stopped = rawSelected && (x == 0 || x == windowW - 1);
        if ((stopped || wasStopped) && rawX * mickeysX >= 0 && std::fabs(rawX) > std::abs(mickeysX))
            mickeysX = static_cast<int>(std::lround(rawX));
        wasStopped = stopped;
        bool moved = x != middleX || y != middleY;
        if (rawSelected && rawEvents == 0 && moved && silentMoves < kSilentMovesTrusted) {
            ++silentMoves;
            mickeysX = 0;
        } else if (rawEvents > 0) {
            silentMoves = 0;
        }
        XWarpPointer(asker, None, None, 0, 0, 0, 0, middleX - x, middleY - y);
    } else if (read) {
        // Wherever it was left is no turn.
        XWarpPointer(asker, None, _xwin.window, 0, 0, 0, 0, middleX, middleY);
        wasStopped = false;
    }
    // Allegro's thread sends what is asked on its connection; nobody else
    // does on the other.
    if (asker == raw)
        XFlush(raw);
    centred = read;
    // The X server lifts the confinement when another program asks for a
    // grab without one, even one it then refuses. Once the pointer is back
    // in the middle, grabbed again, it is confined again.
    if (held && !inside) {
        XSync(asker, False);
        HoldPointer(true);
    }
    // Left to itself, Allegro would warp the pointer as well.
    _xwin.mouse_warped = 0;
    XUNLOCK();
    return true;
#else
    return false;
#endif
}
