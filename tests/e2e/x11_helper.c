/* What a window manager or another program would do to the game's window,
 * for the end-to-end suite (there is no window manager under Xvfb):
 *
 *   x11_helper close WINDOW   asks WINDOW to close, as a title bar's close
 *                             button does: a WM_DELETE_WINDOW client message
 *   x11_helper decoy X Y      maps a small window of our own at X,Y, gives it
 *                             the input focus, prints its id and stays until
 *                             its standard input is closed
 *   x11_helper move DX COUNT MS
 *                             moves the pointer COUNT times by DX pixels
 *                             across, one move every MS milliseconds, as a
 *                             mouse does (XTEST relative motion), and prints
 *                             how far it moved it in all; a move that would
 *                             reach the screen's edge waits until the pointer
 *                             has been pulled back far enough
 *   x11_helper grab           tries to grab the pointer, as any program may
 *                             while nobody else holds it; prints "free" and
 *                             lets go at once, or "held" when another
 *                             program holds it
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int closeWindow(Display* display, Window window)
{
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    if (!XSendEvent(display, window, False, NoEventMask, &event))
        return 1;
    XSync(display, False);
    return 0;
}

static int decoy(Display* display, int x, int y)
{
    int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, 100, 100, 0,
                                        BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, "decoy");
    XSelectInput(display, window, ExposureMask);
    XMapRaised(display, window);
    XSync(display, False);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    printf("%lu\n", (unsigned long)window);
    fflush(stdout);
    /* Keep the connection, and so the window, until the caller lets go. */
    char buffer[64];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    return 0;
}

static void pointerAt(Display* display, int* x, int* y)
{
    Window root, child;
    int wx, wy;
    unsigned mask;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, x, y, &wx, &wy, &mask);
}

static int moveRelative(Display* display, int dx, int count, int ms)
{
    int width = DisplayWidth(display, DefaultScreen(display));
    long total = 0;
    struct timespec due;
    clock_gettime(CLOCK_MONOTONIC, &due);
    for (int i = 0; i < count; ++i) {
        /* Keep the pace on average even when a move comes late. */
        due.tv_nsec += ms * 1000000L;
        due.tv_sec += due.tv_nsec / 1000000000L;
        due.tv_nsec %= 1000000000L;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, NULL);
        /* At the screen's edge the server would cut a move short, and
         * nobody could tell how far the pointer really went. A program that
         * pulls the pointer back but falls behind gets the time to catch up. */
        int x, y, waited = 0;
        for (pointerAt(display, &x, &y); x + dx <= 0 || x + dx >= width - 1; pointerAt(display, &x, &y)) {
            if (++waited > 30000) {
                fprintf(stderr, "x11_helper: the pointer stayed at x=%d, too near the edge for a move by %d\n", x, dx);
                return 1;
            }
            usleep(1000);
        }
        XTestFakeRelativeMotionEvent(display, dx, 0, CurrentTime);
        XSync(display, False);
        pointerAt(display, &x, &y);
        if (x <= 0 || x >= width - 1) {
            fprintf(stderr, "x11_helper: the pointer reached the screen's edge at x=%d\n", x);
            return 1;
        }
        total += dx;
    }
    printf("%ld\n", total);
    return 0;
}

static int tryGrab(Display* display)
{
    /* Confined to the screen: the X server lifts the holder's confinement
     * when a grab without one is asked for, even one that then fails. */
    Window root = DefaultRootWindow(display);
    int result = XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, root, None,
                              CurrentTime);
    if (result == GrabSuccess) {
        XUngrabPointer(display, CurrentTime);
        XSync(display, False);
        printf("free\n");
        return 0;
    }
    if (result == AlreadyGrabbed || result == GrabFrozen) {
        printf("held\n");
        return 0;
    }
    fprintf(stderr, "x11_helper: the pointer grab failed with %d\n", result);
    return 1;
}

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x11_helper: cannot open the display\n");
        return 2;
    }
    int status = 2;
    if (argc == 3 && strcmp(argv[1], "close") == 0)
        status = closeWindow(display, (Window)strtoul(argv[2], NULL, 0));
    else if (argc == 4 && strcmp(argv[1], "decoy") == 0)
        status = decoy(display, atoi(argv[2]), atoi(argv[3]));
    else if (argc == 2 && strcmp(argv[1], "grab") == 0)
        status = tryGrab(display);
    else if (argc == 5 && strcmp(argv[1], "move") == 0)
        status = moveRelative(display, atoi(argv[2]), atoi(argv[3]), atoi(argv[4]));
    else
        fprintf(stderr, "usage: x11_helper close WINDOW | decoy X Y | move DX COUNT MS | grab\n");
    /* Closed in every case: the sanitizer run counts an open display as a
     * leak of this program. */
    XCloseDisplay(display);
    return status;
}
