/* vinput: a pointer and a keyboard for a wlroots compositor (sway), made of
 * nothing but the virtual pointer and virtual keyboard protocols, so that a
 * script can play a game running under XWayland the way a hand would: by
 * relative motion that the compositor routes, confines and locks as it would
 * a real mouse's, not by moving X's own pointer behind its back.
 *
 * Reads one command a line on standard input and answers "ok" once the
 * compositor has seen it (a round trip), or "error: ..." for a line it does
 * not understand:
 *   move DX DY               one relative motion
 *   moves DX DY COUNT MS     COUNT motions of DX, DY, one every MS ms
 *   warp X Y W H             to X, Y of a W x H layout (absolute motion)
 *   button N 1|0             press or release evdev button N (272 = left)
 *   click                    press and release the left button
 *   keydown NAME | keyup NAME | tap NAME
 *                            an X keysym name: Return, Escape, Alt_L, w
 */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static struct wl_seat* seat;
static struct zwlr_virtual_pointer_manager_v1* pointerManager;
static struct zwp_virtual_keyboard_manager_v1* keyboardManager;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        pointerManager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        keyboardManager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
}

static void globalRemove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registryListener = {global, globalRemove};

static uint32_t nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

static void sleepMs(long ms)
{
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}

struct KeyLookup {
    xkb_keysym_t wanted;
    xkb_keycode_t found;
};

static void findKey(struct xkb_keymap* keymap, xkb_keycode_t key, void* data)
{
    struct KeyLookup* lookup = data;
    const xkb_keysym_t* syms;
    if (lookup->found)
        return;
    int n = xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &syms);
    for (int i = 0; i < n; i++)
        if (syms[i] == lookup->wanted)
            lookup->found = key;
}

int main(void)
{
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "vinput: no Wayland compositor at WAYLAND_DISPLAY\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, NULL);
    wl_display_roundtrip(display);
    if (!seat || !pointerManager || !keyboardManager) {
        fprintf(stderr, "vinput: the compositor lacks a seat, zwlr_virtual_pointer_manager_v1 or "
                        "zwp_virtual_keyboard_manager_v1\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointerManager, seat);
    struct zwp_virtual_keyboard_v1* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager, seat);

    /* The keyboard needs a keymap before its first key: the default one
     * (US), whose modifiers we track ourselves to tell the compositor. */
    struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    struct xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, NULL, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
    if (!keymap) {
        fprintf(stderr, "vinput: no XKB keymap could be compiled\n");
        return 1;
    }
    struct xkb_state* state = xkb_state_new(keymap);
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    size_t size = strlen(text) + 1;
    int fd = memfd_create("vinput-keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != (ssize_t)size) {
        perror("vinput: the keymap's file");
        return 1;
    }
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
    wl_display_roundtrip(display);

    char line[256];
    setvbuf(stdout, NULL, _IOLBF, 0);
    while (fgets(line, sizeof line, stdin)) {
        char word[64] = "", name[64] = "";
        int a = 0, b = 0, c = 0, d = 0;
        const char* error = NULL;
        if (sscanf(line, "%63s", word) != 1)
            continue;
        if (strcmp(word, "move") == 0 && sscanf(line, "%*s %d %d", &a, &b) == 2) {
            zwlr_virtual_pointer_v1_motion(pointer, nowMs(), wl_fixed_from_int(a), wl_fixed_from_int(b));
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (strcmp(word, "moves") == 0 && sscanf(line, "%*s %d %d %d %d", &a, &b, &c, &d) == 4 && c > 0) {
            /* Each motion goes out at once, as a mouse's report would. */
            for (int i = 0; i < c; i++) {
                if (i > 0 && d > 0)
                    sleepMs(d);
                zwlr_virtual_pointer_v1_motion(pointer, nowMs(), wl_fixed_from_int(a), wl_fixed_from_int(b));
                zwlr_virtual_pointer_v1_frame(pointer);
                wl_display_flush(display);
            }
        } else if (strcmp(word, "warp") == 0 && sscanf(line, "%*s %d %d %d %d", &a, &b, &c, &d) == 4 && a >= 0 &&
                   b >= 0 && c > 0 && d > 0) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, nowMs(), (uint32_t)a, (uint32_t)b, (uint32_t)c, (uint32_t)d);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (strcmp(word, "button") == 0 && sscanf(line, "%*s %d %d", &a, &b) == 2) {
            zwlr_virtual_pointer_v1_button(pointer, nowMs(), (uint32_t)a, b ? WL_POINTER_BUTTON_STATE_PRESSED
                                                                            : WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (strcmp(word, "click") == 0) {
            zwlr_virtual_pointer_v1_button(pointer, nowMs(), 272, WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(pointer);
            wl_display_roundtrip(display);
            sleepMs(50);
            zwlr_virtual_pointer_v1_button(pointer, nowMs(), 272, WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if ((strcmp(word, "keydown") == 0 || strcmp(word, "keyup") == 0 || strcmp(word, "tap") == 0) &&
                   sscanf(line, "%*s %63s", name) == 1) {
            struct KeyLookup lookup = {xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS), 0};
            if (lookup.wanted != XKB_KEY_NoSymbol)
                xkb_keymap_key_for_each(keymap, findKey, &lookup);
            if (!lookup.found) {
                error = "no key gives that keysym";
            } else {
                int downs = strcmp(word, "keyup") != 0, ups = strcmp(word, "keydown") != 0;
                for (int step = 0; step < 2; step++) {
                    int down = step == 0;
                    if ((down && !downs) || (!down && !ups))
                        continue;
                    if (!down && downs)
                        sleepMs(250); /* a tap is held over many of the game's ticks, as a hand holds it */
                    zwp_virtual_keyboard_v1_key(keyboard, nowMs(), lookup.found - 8,
                                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
                    xkb_state_update_key(state, lookup.found, down ? XKB_KEY_DOWN : XKB_KEY_UP);
                    zwp_virtual_keyboard_v1_modifiers(keyboard, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                                                      xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                                                      xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                                                      xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
                    wl_display_roundtrip(display);
                }
            }
        } else {
            error = "unknown command";
        }
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "vinput: lost the compositor\n");
            return 1;
        }
        if (error)
            printf("error: %s: %s", error, line);
        else
            printf("ok\n");
    }
    zwp_virtual_keyboard_v1_destroy(keyboard);
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
