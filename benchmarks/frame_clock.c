/* A clock on the game's frames, loaded into the game with LD_PRELOAD by
 * benchmarks/startup.py and never linked into it. It writes to the file
 * named by FRAME_CLOCK_LOG, as "<event> <CLOCK_MONOTONIC nanoseconds>
 * [text]" lines:
 *   swap   a buffer flip: the first three of the run, and the first three
 *          after each window title;
 *   title  the window title changed (the game names the map once play
 *          starts), with the title. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static FILE *clock_log;
static int swaps_since_title;

static long long now_ns(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void note(const char *event, const char *text)
{
    if (!clock_log) {
        const char *path = getenv("FRAME_CLOCK_LOG");
        if (!path || !(clock_log = fopen(path, "w")))
            return;
    }
    fprintf(clock_log, "%s %lld%s%s\n", event, now_ns(), text ? " " : "", text ? text : "");
    fflush(clock_log);
}

void glXSwapBuffers(Display *display, unsigned long drawable)
{
    static void (*real)(Display *, unsigned long);
    if (!real)
        real = (void (*)(Display *, unsigned long))dlsym(RTLD_NEXT, "glXSwapBuffers");
    real(display, drawable);
    if (swaps_since_title++ < 3)
        note("swap", NULL);
}

int XStoreName(Display *display, Window window, const char *name)
{
    static int (*real)(Display *, Window, const char *);
    if (!real)
        real = (int (*)(Display *, Window, const char *))dlsym(RTLD_NEXT, "XStoreName");
    note("title", name);
    swaps_since_title = 0;
    return real(display, window, name);
}
