#!/usr/bin/env python3
"""End-to-end cases: the real game, played through its window.

    e2e.py --game BIN --data DIR --helper BIN [--shots DIR] [--installed BIN] CASE...
    e2e.py --list

Each case runs the game in a fresh folder on an X server of its own and
looks at what a player would see: the window, the message box text, the
files the game leaves behind and the exit status."""

import argparse
import glob
import os
import re
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import time

from harness import SLOWDOWN, Failure, Game, manifest_resources, wait_for, write_map

# ---------------------------------------------------------------- maps

# Three small maps, each finished by walking one way only: at heading 0
# W walks +y (down the image), S walks -y, A steps +x. A map loads with the
# player at heading 0, so which key reaches the portal tells which map is
# being played.
WALK_DOWN = ["#####",
             "#...#",
             "#.@.#",
             "#.P.#",
             "#####"]
WALK_UP = ["#####",
           "#.P.#",
           "#.@.#",
           "#...#",
           "#####"]
# The S that finished the map before is still held for a moment after this
# one loads (the harness lets go only once it sees the level on disk): the
# walls above and below keep it from carrying the player off the portal's
# row.
STEP_RIGHT = ["#####",
              "#####",
              "#.@P#",
              "#####",
              "#####"]
THREE_MAPS = [WALK_DOWN, WALK_UP, STEP_RIGHT]
KEY_FOR_MAP = ["w", "s", "a"]

# A long corridor: the portal one step to the right of the start, the virus
# ten tiles to the left. One short step right finishes the map only from
# the start, so it tells a replayed map from a player revived where it fell.
VIRUS_CORRIDOR = ["##############",
                  "#vvv.......@P#",
                  "##############"]

CONGRATULATIONS = ("Perhaps congratulations!  You may or may not have won the game.  "
                   "You may or may not have saved the world.  Possibly good work?")

# ---------------------------------------------------------------- what the window shows

# Menu rows are placed in menu units, -1..1 across the window; a label's
# pixels lie in the 35 rows below its position.
def menu_band(y):
    top = int(300 - 300 * y)
    return (60, top, 760, min(600, top + 35))


def is_yellow(r, g, b):
    return r > 150 and g > 150 and b < 100


def is_white(r, g, b):
    return r > 150 and g > 150 and b > 150


def menu_rows(image, rows):
    """For each menu row: 'focused' (yellow label), 'shown' (white label) or
    None (nothing drawn there)."""
    states = {}
    for y in rows:
        band = menu_band(y)
        if image.count(band, is_yellow) > 20:
            states[y] = "focused"
        elif image.count(band, is_white) > 20:
            states[y] = "shown"
        else:
            states[y] = None
    return states


def label_width(image, y):
    """How far right the label of a menu row reaches, in pixels."""
    x0, y0, x1, y1 = menu_band(y)
    right = 0
    for x in range(x0, x1, 2):
        if image.count((x, y0, x + 2, y1), lambda r, g, b: r > 150 and g > 150):
            right = x
    return right - x0


LANGUAGE = {0.5: "shown", 0.0: "focused", -0.2: "shown", -0.4: "shown", -0.6: "shown"}
MAIN_FRESH = {0.5: "shown", 0.0: "focused", -0.2: None, -0.4: "shown", -0.6: "shown", -0.8: "shown"}
MAIN_SAVED = {0.5: "shown", 0.0: "focused", -0.2: "shown", -0.4: "shown", -0.6: "shown", -0.8: "shown"}
# Main menu rows: Play or Continue, Restart, Options, Help, Quit.
ROW_PLAY, ROW_RESTART, ROW_OPTIONS, ROW_HELP, ROW_QUIT = 0.0, -0.2, -0.4, -0.6, -0.8


def with_focus(layout, row):
    states = {y: ("shown" if state == "focused" else state) for y, state in layout.items()}
    states[row] = "focused"
    return states


def wait_screen(game, expected, what, timeout=60, step=2):
    """Waits until the menu rows look as expected; returns the screenshot."""
    seen = {}

    def matches():
        if not game.running():
            raise Failure("the game ended while waiting for %s; messages %r\n%s"
                          % (what, game.messages(), game.tail_log()))
        image = game.screenshot(step)
        seen["rows"] = menu_rows(image, expected)
        return image if seen["rows"] == expected else None
    try:
        return wait_for(matches, timeout, what, interval=0.2)
    except Failure as failure:
        raise Failure("%s; the rows last looked like %r" % (failure, seen.get("rows")))


def is_green(r, g, b):
    return g > r + 40 and g > b + 40


def is_message_red(r, g, b):
    return r > 200 and g < 80 and b < 80


# While the player is fine, the "Calmness:" label and the bar across the
# top; after a breakdown neither, a red line in the middle and a scene
# fading to black (a red flash, by contrast, makes the scene brighter).
CALMNESS_DISPLAY = (40, 35, 730, 62)
BREAKDOWN_LINE = (250, 280, 620, 340)
SCENE = (0, 100, 800, 600)


def is_help_blue(r, g, b):
    return b > 150 and b > r + 100 and b > g + 40


def playing(image):
    """The calmness bar shows, in either colour pair (its full end green or
    blue)."""
    return image.count(CALMNESS_DISPLAY, is_green) > 100 or image.count(CALMNESS_DISPLAY, is_help_blue) > 100


def brightness(image):
    return sum(image.mean(SCENE))


def broken_down(image, normal_brightness):
    return (image.count(CALMNESS_DISPLAY, is_green) < 20 and image.count(BREAKDOWN_LINE, is_message_red) > 10
            and brightness(image) < 0.6 * normal_brightness)


def framerate_lines(game):
    return re.findall(r"^\(\S+:\d+\) Framerate count = \d+$", game.read("debug.txt") or "", re.M)


def played_on(game, lines=2):
    """A condition for wait_for: true once play has written `lines` more
    frame-rate lines than now. It writes one in the first frame of each
    second, so the second one comes from a pass of the loop that began
    after now: whatever was done before (a key held, the pointer moved)
    has been through the game's input and a tick, however slow the
    machine."""
    seen = len(framerate_lines(game))

    def check():
        if not game.running():
            raise Failure("the game ended while playing; messages %r\n%s" % (game.messages(), game.tail_log()))
        return len(framerate_lines(game)) >= seen + lines
    return check


# ---------------------------------------------------------------- steps a player takes

def start(ctx, **options):
    game = Game(ctx.game, ctx.data, ctx.helper, keep_on_failure=ctx.keep, **options)
    ctx.games.append(game)
    game.start()
    game.find_window()
    return game


def choose_english(game):
    wait_screen(game, LANGUAGE, "the language screen")
    game.tap("Return")


def play_from_menu(game, layout=MAIN_FRESH):
    """From a start: English, then the first entry (Play or Continue), and
    waits until the game is drawing the map."""
    choose_english(game)
    wait_screen(game, layout, "the main menu")
    game.tap("Return")
    wait_playing(game)


def wait_playing(game, timeout=60):
    def check():
        if not game.running():
            raise Failure("the game ended instead of playing; messages %r\n%s" % (game.messages(), game.tail_log()))
        return framerate_lines(game) and playing(game.screenshot(4))
    wait_for(check, timeout, "the map to be drawn", interval=0.2)


def finish_map(game, key, level_after, timeout=30):
    """Walks with the key until the portal has counted the level."""
    game.hold_until(key, lambda: game.setting("Level") == str(level_after), timeout,
                    "Level %d in virus.cfg after walking with %r" % (level_after, key))


def expect_clean_exit(game, timeout=60):
    status = game.wait_exit(timeout)
    if status != 0:
        raise Failure("exit status %d\n%s" % (status, game.tail_log()))
    if game.messages():
        raise Failure("unexpected message box: %r" % game.messages())


def expect(condition, text):
    if not condition:
        raise Failure(text)


def pause(game, layout=MAIN_SAVED):
    game.tap("Escape")
    return wait_screen(game, layout, "the pause menu")


def save_shot(ctx, game, name, image=None):
    if ctx.shots:
        os.makedirs(ctx.shots, exist_ok=True)
        (image or game.screenshot()).save_png(os.path.join(ctx.shots, name + ".png"))


# ---------------------------------------------------------------- cases

CASES = {}


def case(function):
    CASES[function.__name__] = function
    return function


@case
def menus_with_the_keyboard(ctx):
    """The language screen, the main menu, help and options, all by keys."""
    game = start(ctx)
    image = wait_screen(game, LANGUAGE, "the language screen")
    save_shot(ctx, game, "language", game.screenshot())
    game.tap("Down")
    wait_screen(game, with_focus(LANGUAGE, -0.2), "SPANISH focused")
    game.tap("Up", "Up")  # the caption cannot take the focus
    wait_screen(game, LANGUAGE, "English focused again")
    game.tap("Return")

    wait_screen(game, MAIN_FRESH, "the main menu with Play alone")
    save_shot(ctx, game, "menu")
    game.tap("Down")  # past the empty row and the title
    wait_screen(game, with_focus(MAIN_FRESH, ROW_OPTIONS), "Options focused")
    game.tap("Up")
    wait_screen(game, MAIN_FRESH, "Play focused again")

    game.tap("Down", "Down", "Return")
    help_rows = {0.9: "shown", 0.0: "shown", -0.8: "shown", -0.9: "focused"}
    image = wait_screen(game, help_rows, "the help screen", step=1)
    save_shot(ctx, game, "help", image)
    clipped = image.count((790, 0, 800, 600), is_white)
    expect(clipped == 0, "the help text runs off the window's right edge (%d pixels at the edge)" % clipped)
    game.tap("Up", "Down")  # nothing else on the help screen takes the focus
    wait_screen(game, help_rows, "Back still focused")
    game.tap("Return")
    wait_screen(game, MAIN_FRESH, "the main menu after help")

    game.tap("Down", "Return")
    wait_screen(game, OPTIONS, "the options screen")
    game.tap("Right", "Right", "Right", "Down", "Right", "Down", "Right", "Right", "Left")
    wait_screen(game, with_focus(OPTIONS, ROW_SENSITIVITY), "Sensitivity focused")
    save_shot(ctx, game, "options")
    game.tap("Escape")
    wait_screen(game, MAIN_FRESH, "the main menu after options")
    expect(game.setting("Music") == "3" and game.setting("Sound") == "1" and game.setting("Sensitivity") == "1",
           "options not on disk after leaving them: %r" % game.settings())

    game.tap("Down", "Down", "Down", "Return")  # Quit
    expect_clean_exit(game)
    expect(not framerate_lines(game), "a frame was played after Quit")
    expect(game.setting("Level") is None, "Level written without playing: %r" % game.settings())


@case
def language_changes_the_labels(ctx):
    """FRENCH shows every label in capitals, which take more room."""
    widths = []
    for downs in (0, 2):  # English, FRENCH
        game = start(ctx)
        wait_screen(game, LANGUAGE, "the language screen")
        game.tap(*(["Down"] * downs), "Return")
        image = wait_screen(game, MAIN_FRESH, "the main menu", step=1)
        widths.append([label_width(image, y) for y in (ROW_PLAY, ROW_OPTIONS, ROW_HELP, ROW_QUIT)])
        game.tap("Escape")  # Escape on the main menu quits
        expect_clean_exit(game)
    english, french = widths
    expect(all(f > e for e, f in zip(english, french)),
           "labels not wider in capitals: English %r, FRENCH %r" % (english, french))


@case
def escape_on_the_language_screen_quits(ctx):
    game = start(ctx)
    wait_screen(game, LANGUAGE, "the language screen")
    game.tap("Escape")
    expect_clean_exit(game)
    expect(not framerate_lines(game), "the game played after Escape")


# ---------------------------------------------------------------- every screen fits

# Every text of every screen stays inside the window in every language:
# the other languages draw in capitals, which are wider, and the menu font
# must leave room for them. "Lit" is anything brighter than the black the
# menus clear to, so an antialiased fringe counts too.
LANGUAGES = [("English", 0.0), ("SPANISH", -0.2), ("FRENCH", -0.4), ("GERMAN", -0.6)]  # rows of the language screen
# The options screen: the caption, three sliders, Controls, Accessibility, Display, Back.
OPTIONS = {0.5: "shown", 0.0: "focused", -0.2: "shown", -0.4: "shown", -0.54: "shown", -0.66: "shown", -0.78: "shown",
           -0.9: "shown"}
ROW_SENSITIVITY = -0.4
HELP = {0.9: "shown", 0.0: "shown", -0.8: "shown", -0.9: "focused"}
ROW_CONTROLS, ROW_ACCESSIBILITY, ROW_DISPLAY = -0.54, -0.66, -0.78  # of the options screen
# The display screen: the caption, widescreen, frames, Back.
DISPLAY = {0.5: "shown", 0.0: "focused", -0.2: "shown", -0.8: "shown"}
# The accessibility screen: the caption, flashes, colours, captions, title, Back.
ACCESSIBILITY = {0.5: "shown", 0.0: "focused", -0.2: "shown", -0.4: "shown", -0.6: "shown", -0.8: "shown"}
# The controls screen: the caption, a row per action (forward, backward, step
# left and right, turn left and right, fire), Defaults and Back.
ACTION_ROWS = [0.55, 0.4, 0.25, 0.1, -0.05, -0.2, -0.35]
ROW_FORWARD, ROW_DEFAULTS = ACTION_ROWS[0], -0.6
CONTROLS = dict([(0.8, "shown")] + [(y, "shown") for y in ACTION_ROWS] + [(ROW_DEFAULTS, "shown"), (-0.8, "shown")])
CONTROLS[ROW_FORWARD] = "focused"
RIGHT_EDGE = (790, 0, 800, 600)


def is_lit(r, g, b):
    return max(r, g, b) > 16


def screens_fit_case(language, row):
    def run(ctx):
        def press(game, *keys):
            # Each key held a second: a menu acts on the keys that are down
            # when it gets round to looking, which on a busy machine can be
            # a while after the press (keys do not repeat on this X server).
            game.tap(*keys, hold=1.0)

        def check(game, layout, what):
            image = wait_screen(game, layout, what, step=1)
            lit = image.count(RIGHT_EDGE, is_lit)
            if lit:
                save_shot(ctx, game, "%s-%s" % (language.lower(), what.replace(" ", "-")), image)
            expect(lit == 0, "%s, %s: %d lit pixels in the window's last 10 columns" % (language, what, lit))

        def down_to(game, layout, row):
            # From the first entry (the focused row) down to `row`, one key at
            # a time, each seen to land before the next.
            first = max(y for y, state in layout.items() if state == "focused")
            for y in sorted((y for y, state in layout.items() if state and row <= y < first), reverse=True):
                press(game, "Down")
                wait_screen(game, with_focus(layout, y), "the focus on row %s" % y)

        def choose_language(game):
            wait_screen(game, LANGUAGE, "the language screen")
            down_to(game, LANGUAGE, row)
            press(game, "Return")

        # A saved game: Continue and Restart at start-up, and play for the pause menu.
        game = start(ctx, maps=THREE_MAPS, settings={"Level": 1})
        check(game, LANGUAGE, "language screen")
        choose_language(game)
        check(game, MAIN_SAVED, "main menu")
        down_to(game, MAIN_SAVED, ROW_OPTIONS)
        press(game, "Return")
        check(game, OPTIONS, "options")
        down_to(game, OPTIONS, ROW_CONTROLS)
        press(game, "Return")
        check(game, CONTROLS, "controls")
        press(game, "Escape")
        wait_screen(game, OPTIONS, "the options screen after controls")
        # Every choice at its longest value: the last of each.
        down_to(game, OPTIONS, ROW_ACCESSIBILITY)
        press(game, "Return")
        wait_screen(game, ACCESSIBILITY, "accessibility")
        press(game, "Right", "Right", "Down", "Right", "Down", "Right", "Down", "Right")
        check(game, with_focus(ACCESSIBILITY, -0.6), "accessibility")
        # Back to the defaults, from the last row up: play below is looked
        # at in the usual colours.
        press(game, "Left", "Up", "Left", "Up", "Left", "Up", "Left", "Left")
        wait_screen(game, ACCESSIBILITY, "the accessibility screen back at its first row")
        press(game, "Escape")
        wait_screen(game, OPTIONS, "the options screen after accessibility")
        down_to(game, OPTIONS, ROW_DISPLAY)
        press(game, "Return")
        wait_screen(game, DISPLAY, "display")
        press(game, "Right", "Down", "Right")
        check(game, with_focus(DISPLAY, -0.2), "display")
        press(game, "Left", "Up", "Left")
        wait_screen(game, DISPLAY, "the display screen back at its first row")
        press(game, "Escape")
        wait_screen(game, OPTIONS, "the options screen after display")
        press(game, "Escape")
        wait_screen(game, MAIN_SAVED, "the main menu after options")
        down_to(game, MAIN_SAVED, ROW_HELP)
        press(game, "Return")
        check(game, HELP, "help")
        press(game, "Escape")
        wait_screen(game, MAIN_SAVED, "the main menu after help")
        # Looked at as soon as the map is drawn (no pause after the key):
        # "Map 2 of 3" shows only for the map's first moments, in the
        # language's letters, and ends well inside the picture.
        game.xdo("keydown", "Return")
        time.sleep(1.0)
        game.xdo("keyup", "Return")
        wait_playing(game)
        image = game.screenshot()
        expect(image.count(MAP_NUMBER, is_white) > 40, "%s: no map number at the start" % language)
        expect(image.count(PAST_MAP_NUMBER, is_white) == 0, "%s: the map number runs on to the right" % language)
        press(game, "Escape")
        check(game, MAIN_SAVED, "pause menu")
        press(game, "Escape")
        expect_clean_exit(game)

        # A first start: Play alone.
        game = start(ctx, maps=THREE_MAPS)
        choose_language(game)
        check(game, MAIN_FRESH, "first main menu")
        press(game, "Escape")
        expect_clean_exit(game)
    CASES["every_screen_fits_in_" + language.lower()] = run


for _language, _row in LANGUAGES:
    screens_fit_case(_language, _row)


@case
def options_persist(ctx):
    """Options are on disk as the screen closes (a kill loses nothing), and a
    later start shows them: leaving untouched keeps them."""
    game = start(ctx)
    choose_english(game)
    wait_screen(game, MAIN_FRESH, "the main menu")
    game.tap("Down", "Return")
    wait_screen(game, OPTIONS, "the options screen")
    game.tap(*(["Right"] * 7), "Down", "Right", "Right", "Down", *(["Right"] * 5))
    game.tap("Down", "Down", "Down", "Down", "Return")  # past Controls, Accessibility and Display to Back
    wait_screen(game, MAIN_FRESH, "the main menu")
    game.process.send_signal(signal.SIGKILL)
    game.wait_exit()
    stored = {"music": "7", "sound": "2", "sensitivity": "5"}
    expect(all(game.setting(k) == v for k, v in stored.items()),
           "options lost by a kill: %r" % game.settings())

    later = start(ctx, settings=game.settings())
    choose_english(later)
    wait_screen(later, MAIN_FRESH, "the main menu")
    later.tap("Down", "Return")
    wait_screen(later, OPTIONS, "the options screen")
    later.tap("Escape")
    wait_screen(later, MAIN_FRESH, "the main menu")
    expect(all(later.setting(k) == v for k, v in stored.items()),
           "options changed by just looking at them: %r" % later.settings())
    later.tap("Down", "Down", "Down", "Return")
    expect_clean_exit(later)


def open_accessibility(game):
    """From the language screen to the Accessibility screen, by keys."""
    choose_english(game)
    wait_screen(game, MAIN_FRESH, "the main menu")
    game.tap("Down", "Return")
    wait_screen(game, OPTIONS, "the options screen")
    game.tap("Down", "Down", "Down", "Down")
    wait_screen(game, with_focus(OPTIONS, ROW_ACCESSIBILITY), "Accessibility focused")
    game.tap("Return")
    wait_screen(game, ACCESSIBILITY, "the accessibility screen")


def quit_from_options(game):
    """From the Options screen back to the main menu, and Quit there."""
    game.tap("Escape")
    wait_screen(game, MAIN_FRESH, "the main menu after options")
    game.tap("Down", "Down", "Down", "Return")  # Quit
    expect_clean_exit(game)


@case
def accessibility_choices_persist(ctx):
    """The accessibility screen, from Options, by keys: its choices are on disk
    in a section of their own as it closes, and a later start shows them."""
    game = start(ctx)
    open_accessibility(game)
    # Flashes two steps right (off), Colours chosen once (the other pair),
    # Captions left alone, Title one step right (fixed).
    game.tap("Right", "Right", "Down", "Return", "Down", "Down", "Right")
    image = wait_screen(game, with_focus(ACCESSIBILITY, -0.6), "Title focused", step=1)
    save_shot(ctx, game, "accessibility", image)
    game.tap("Escape")
    wait_screen(game, OPTIONS, "the options screen after accessibility")
    stored = {"flashes": "2", "colours": "1", "captions": "0", "fixedtitle": "1"}
    expect(game.settings("accessibility") == stored, "choices not on disk: %r" % game.settings("accessibility"))
    quit_from_options(game)

    # What the screen shows is what the file held: one step changed, the
    # rest written back as they were.
    later = start(ctx, sections={"accessibility": {"Flashes": "1", "Colours": "1", "Captions": "1"}})
    open_accessibility(later)
    later.tap("Left", "Escape")
    wait_screen(later, OPTIONS, "the options screen after accessibility")
    stored = {"flashes": "0", "colours": "1", "captions": "1", "fixedtitle": "0"}
    expect(later.settings("accessibility") == stored, "choices not kept: %r" % later.settings("accessibility"))
    quit_from_options(later)


# ---------------------------------------------------------------- controls

def open_controls(game, main_layout):
    """From the main (or pause) menu with its first entry focused, down to
    Options, then down to Controls; waits for the controls screen."""
    for y in sorted((y for y, state in main_layout.items() if state and ROW_OPTIONS <= y < 0.0), reverse=True):
        game.tap("Down")
        wait_screen(game, with_focus(main_layout, y), "the focus on row %s" % y)
    game.tap("Return")
    wait_screen(game, OPTIONS, "the options screen")
    game.tap("Down", "Down", "Down")
    wait_screen(game, with_focus(OPTIONS, ROW_CONTROLS), "Controls focused")
    game.tap("Return")
    return wait_screen(game, CONTROLS, "the controls screen", step=1)


# Where forward's first key is drawn: its column of the forward row.
FIRST_KEY = (295, 135, 535, 170)


def first_key(image):
    """Forward's first key as drawn: the column's pixels, and how wide."""
    x0, y0, x1, y1 = FIRST_KEY
    pixels = b"".join(image.rgb[(y * image.width + x0) * 3:(y * image.width + x1) * 3] for y in range(y0, y1))
    lit = [x for x in range(x0, x1) if image.count((x, y0, x + 1, y1), is_lit)]
    return pixels, (lit[-1] - x0 if lit else 0)


def rebind_forward(game, key_name):
    """On the controls screen with Forward focused: Enter, then the key.
    Returns forward's first key as drawn before and after."""
    before = first_key(game.screenshot())
    game.tap("Return")
    wait_for(lambda: first_key(game.screenshot())[1] > 150, 30, "the row to ask for a key")
    game.tap(key_name)
    after = wait_for(lambda: (lambda k: k if k[1] < 100 else None)(first_key(game.screenshot())), 30,
                     "the new key shown")
    return before, after


@case
def controls_rebind_and_restore(ctx):
    """Forward rebound to Z on the controls screen: in play Z walks and W
    does not; the defaults entry brings W back, and W walks again. Each
    change is on disk as the screen closes."""
    # Forward finishes the first and third maps, back the second; a fourth
    # keeps the game going.
    game = start(ctx, maps=[WALK_DOWN, WALK_UP, WALK_DOWN, WALK_UP])
    choose_english(game)
    wait_screen(game, MAIN_FRESH, "the main menu")
    open_controls(game, MAIN_FRESH)
    save_shot(ctx, game, "controls")
    (w_shape, _), (z_shape, _) = rebind_forward(game, "z")
    expect(z_shape != w_shape, "forward's key looks the same after the rebinding")
    expect(game.settings("controls") == {}, "controls saved before the screen closed: %r" % game.settings("controls"))
    game.tap("Escape")
    wait_screen(game, OPTIONS, "the options screen after controls")
    expect(game.settings("controls").get("forward") == "Z UP", "virus.cfg holds %r" % game.settings("controls"))
    game.tap("Escape")
    wait_screen(game, MAIN_FRESH, "the main menu")
    game.tap("Return")
    wait_playing(game)

    # One tile from the portal, W held over a second of play goes nowhere.
    game.hold_until("w", played_on(game), 30, "play to go on with W held")
    expect(game.running() and game.setting("Level") is None, "W still walks: Level %r" % game.setting("Level"))
    finish_map(game, "z", 1)
    wait_playing(game)

    pause(game)
    open_controls(game, MAIN_SAVED)
    expect(first_key(game.screenshot())[0] == z_shape, "forward's key not shown as Z when the screen opens again")
    game.tap(*(["Down"] * 7))
    wait_screen(game, with_focus(CONTROLS, ROW_DEFAULTS), "Defaults focused")
    game.tap("Return")
    game.tap(*(["Up"] * 7))
    wait_screen(game, CONTROLS, "Forward focused again")
    expect(first_key(game.screenshot())[0] == w_shape, "forward's key not shown as W after Defaults")
    game.tap("Escape")
    wait_screen(game, OPTIONS, "the options screen after controls")
    expect(game.settings("controls").get("forward") == "W UP", "virus.cfg holds %r" % game.settings("controls"))
    game.tap("Escape")
    wait_screen(game, MAIN_SAVED, "the pause menu")
    game.tap("Return")
    wait_playing(game)
    finish_map(game, "s", 2)
    wait_playing(game)
    finish_map(game, "w", 3)
    expect(game.running(), "the game ended on the third map")


@case
def controls_follow_the_layout(ctx):
    """On AZERTY the defaults keep their places: forward shows as Z, as a
    key rebound to Z shows on QWERTY, and the key printed Z walks."""
    game = start(ctx)
    choose_english(game)
    wait_screen(game, MAIN_FRESH, "the main menu")
    open_controls(game, MAIN_FRESH)
    (w_shape, _), (z_shape, _) = rebind_forward(game, "z")
    game.tap("Escape")
    wait_screen(game, OPTIONS, "the options screen")
    game.tap("Escape")
    wait_screen(game, MAIN_FRESH, "the main menu")
    game.tap("Escape")
    expect_clean_exit(game)

    game = start(ctx, maps=[WALK_DOWN], layout="fr")
    choose_english(game)
    wait_screen(game, MAIN_FRESH, "the main menu")
    image = open_controls(game, MAIN_FRESH)
    save_shot(ctx, game, "controls-azerty", image)
    shown = first_key(image)[0]
    expect(shown == z_shape and shown != w_shape, "forward's key on AZERTY is not shown as Z")
    game.tap("Escape")
    wait_screen(game, OPTIONS, "the options screen")
    game.tap("Escape")
    wait_screen(game, MAIN_FRESH, "the main menu")
    game.tap("Return")
    wait_playing(game)
    game.hold_until("z", lambda: not game.running(), 30, "Z to walk to the portal")
    expect(game.wait_exit() == 0 and game.messages() == [CONGRATULATIONS],
           "the map was not finished: %r" % game.messages())


# Portals all round the start: a step any way finishes the map.
PORTAL_RING = ["#####",
               "#PPP#",
               "#P@P#",
               "#PPP#",
               "#####"]


def save_controls_by_place(game):
    """From the language screen: the Controls screen opened and left, which
    saves forward by its place as W UP, and back to the main menu."""
    choose_english(game)
    wait_screen(game, MAIN_FRESH, "the main menu")
    open_controls(game, MAIN_FRESH)
    game.tap("Escape")
    wait_screen(game, OPTIONS, "the options screen")
    saved = game.settings("controls")
    expect(saved.get("forward") == "W UP" and saved.get("key_names") == "position", "virus.cfg holds %r" % saved)
    game.tap("Escape")
    wait_screen(game, MAIN_FRESH, "the main menu")


@case
def saved_controls_keep_their_places_on_another_layout(ctx):
    """Controls saved on QWERTY name places: after setxkbmap fr the key at
    the W place (printed Z) walks, and the key printed W, which a file of
    printed letters would bind, does not."""
    game = start(ctx, maps=[PORTAL_RING])
    save_controls_by_place(game)
    game.tap("Escape")
    expect_clean_exit(game)

    game.set_layout("fr")
    game.relaunch()
    game.find_window()
    play_from_menu(game)
    # W held while the player turns: once the heading has moved on over
    # three lines of debug.txt, W has had ample ticks to reach a portal.
    before = headings(game)

    def turned():
        if not game.running() or game.setting("Level") is not None:
            raise Failure("the key printed W walked to a portal on AZERTY")
        lines = headings(game)
        return len(lines) >= len(before) + 3 and lines[-1] != lines[-3]
    game.xdo("keydown", "w")
    game.xdo("keydown", "Left")
    try:
        wait_for(turned, 60, "the player to turn with W held")
    finally:
        game.xdo("keyup", "Left")
        game.xdo("keyup", "w")
    expect(game.running() and game.setting("Level") is None, "the key printed W walked on AZERTY")
    game.hold_until("z", lambda: not game.running(), 30, "the key at the W place to walk to a portal")
    expect(game.wait_exit() == 0 and game.messages() == [CONGRATULATIONS],
           "the map was not finished: %r" % game.messages())


@case
def controls_from_before_keep_their_keys(ctx):
    """A [controls] section from before keys were saved by place names the
    letters printed: Z UP, as the defaults were written on AZERTY. Read on
    AZERTY it keeps its keys, and the Controls screen saves them by place."""
    game = start(ctx, maps=[PORTAL_RING], layout="fr", sections={"controls": {"forward": "Z UP"}})
    save_controls_by_place(game)
    game.tap("Return")
    wait_playing(game)
    game.hold_until("z", lambda: not game.running(), 30, "the key at the W place to walk to a portal")
    expect(game.wait_exit() == 0 and game.messages() == [CONGRATULATIONS],
           "the map was not finished: %r" % game.messages())


@case
def play_the_first_map(ctx):
    """Play with the campaign's data: the first map is drawn, debug.txt holds
    the frame-rate lines and one line per animation frame loaded."""
    game = start(ctx)
    play_from_menu(game)
    save_shot(ctx, game, "play")
    wait_for(lambda: len(framerate_lines(game)) >= 2, 30, "a second frame-rate line")

    log = game.read("debug.txt")
    expect(re.search(r"^\(\S+:\d+\) Framerate count = 0$", log, re.M), "no first frame-rate line of 0")
    data = os.path.join(game.dir, "data")
    tokens = open(os.path.join(data, "level.txt")).read().split()
    animations = [t for t in tokens if t.endswith(".txt")]
    expect(animations, "the manifest names no animation")
    for animation in animations:
        frames = open(os.path.join(game.dir, animation)).read().split()[2:]
        for frame in frames:
            line = r"^\(\S+:\d+\) %s: %s$" % (re.escape(animation), re.escape(frame))
            expect(re.search(line, log, re.M), "debug.txt lacks %s: %s" % (animation, frame))

    pause(game)
    game.tap("Down", "Down", "Down", "Down", "Return")  # Quit
    expect_clean_exit(game)


@case
def portals_to_the_end(ctx):
    """Each portal counts the level on disk at once; the last one shows the
    congratulation text and sets Level back to 0."""
    game = start(ctx, maps=THREE_MAPS)
    play_from_menu(game)
    wait_for(lambda: game.xdo("getwindowname", game.window) == "The Virus - map 1 of 3", 30,
             "the first map named in the window title")
    finish_map(game, "w", 1)
    wait_playing(game)
    wait_for(lambda: game.xdo("getwindowname", game.window) == "The Virus - map 2 of 3", 30,
             "the second map named in the window title")
    finish_map(game, "s", 2)
    wait_playing(game)
    game.hold_until("a", lambda: not game.running(), 30, "the end of the game")
    expect(game.wait_exit() == 0, "exit status not 0")
    expect(game.messages() == [CONGRATULATIONS], "not the congratulation text: %r" % game.messages())
    expect(game.setting("Level") == "0", "Level not back to 0: %r" % game.settings())


@case
def continue_after_a_kill(ctx):
    """Killed right after a portal, the game still knows; the next start offers
    Continue, which resumes on the second map."""
    game = start(ctx, maps=THREE_MAPS)
    play_from_menu(game)
    finish_map(game, "w", 1)
    game.process.send_signal(signal.SIGKILL)
    game.wait_exit()

    later = start(ctx, maps=THREE_MAPS, settings=game.settings())
    play_from_menu(later, MAIN_SAVED)
    finish_map(later, "s", 2)
    expect(later.running(), "the game ended on the second map")


@case
def restart_from_the_start_menu(ctx):
    game = start(ctx, maps=THREE_MAPS, settings={"Level": 2})
    choose_english(game)
    wait_screen(game, MAIN_SAVED, "Continue and Restart")
    game.tap("Down")
    wait_screen(game, with_focus(MAIN_SAVED, ROW_RESTART), "Restart focused")
    game.tap("Return")
    wait_playing(game)
    expect(game.setting("Level") == "0", "Restart did not store Level 0: %r" % game.settings())
    finish_map(game, "w", 1)  # the first map's way out


@case
def restart_from_the_pause_menu(ctx):
    game = start(ctx, maps=THREE_MAPS, settings={"Level": 1})
    play_from_menu(game, MAIN_SAVED)
    pause(game)
    game.tap("Down", "Return")
    wait_playing(game)
    expect(game.setting("Level") == "0", "Restart did not store Level 0: %r" % game.settings())
    finish_map(game, "w", 1)


@case
def pause_continue_and_quit(ctx):
    """Options and back, then Continue goes on with the same map; Quit ends the
    game with the progress kept."""
    game = start(ctx, maps=THREE_MAPS)
    play_from_menu(game)
    pause(game)
    game.tap("Down", "Down", "Return")  # Options; Escape leads back to the pause menu
    wait_screen(game, OPTIONS, "the options screen")
    game.tap("Escape")
    wait_screen(game, MAIN_SAVED, "the pause menu after options")
    game.tap("Return")
    wait_playing(game)
    finish_map(game, "w", 1)
    wait_playing(game)
    pause(game)
    game.tap("Down", "Down", "Down", "Down")
    wait_screen(game, with_focus(MAIN_SAVED, ROW_QUIT), "Quit focused")
    game.tap("Return")
    expect_clean_exit(game)
    expect(game.setting("Level") == "1", "progress lost on Quit: %r" % game.settings())


# Facing down the map at the start, a chaser two tiles to the player's left
# (east); the portal behind to the right, out of reach while it stands still.
# A shooter far on the left: its shots hit the player from there for some
# seconds before it comes near enough to slip past to the other side.
SOUL_ON_THE_LEFT = ["############",
                    "#P.@......S#",
                    "#.##########",
                    "############"]

# Where the cues show in the 800x600 window: "Map n of N" above the middle,
# the mark of a hit from the left along the middle of the left edge, and the
# mark of the right edge.
MAP_NUMBER = (150, 212, 650, 268)
LEFT_MARK = (2, 230, 20, 370)
RIGHT_MARK = (780, 230, 798, 370)
PAST_MAP_NUMBER = (650, 212, 800, 268)


def is_mark_orange(r, g, b):
    return r > 170 and 90 < g < 190 and g > b + 70


@case
def cues_show_the_map_number_and_the_side_of_a_hit(ctx):
    """At the map's start "Map 1 of 1" shows for a moment; the shots of a
    soul on the left mark the left edge of the picture, not the right,
    while the scene is tinted."""
    game = start(ctx, maps=[SOUL_ON_THE_LEFT])
    play_from_menu(game)
    first = game.screenshot()
    save_shot(ctx, game, "map-number", first)
    expect(first.count(MAP_NUMBER, is_white) > 40, "no map number at the start")
    expect(game.xdo("getwindowname", game.window) == "The Virus - map 1 of 1", "not map 1 of 1 in the title")
    # The first picture that shows a mark: the soul is still on the left
    # (once it has reached the player it may slip past to the other side).
    seen = []

    def marked():
        image = game.screenshot()
        if image.count(LEFT_MARK, is_mark_orange) + image.count(RIGHT_MARK, is_mark_orange) > 200:
            seen.append(image)
        return seen
    wait_for(marked, 30, "a mark at an edge", interval=0.05)
    hit = seen[0]
    save_shot(ctx, game, "hit-from-the-left", hit)
    expect(hit.count(LEFT_MARK, is_mark_orange) > 200, "the left edge not marked")
    expect(hit.count(RIGHT_MARK, is_mark_orange) < 20, "the right edge marked too")
    # The number is gone by now, a moment after the start.
    wait_for(lambda: game.screenshot().count(MAP_NUMBER, is_white) < 5, 30, "the map number to go")
    game.process.send_signal(signal.SIGTERM)
    game.wait_exit()


# The tally's lines under "Map n of N", and the picture's right part beside
# them, which the longest line stays out of.
TALLY = (120, 272, 680, 365)
PAST_TALLY = (690, 272, 800, 365)
TALLY_LINE = re.compile(r"^\(\S+:\d+\) Tally: map (\S+) ticks (\d+) time (\S+) retries (\d+) souls (\d+)/(\d+): (.*)$",
                        re.M)


def time_text(ticks):
    """A time as the game shows it: minutes, seconds, hundredths cut."""
    hundredths = ticks * 16 // 10
    return "%d:%02d.%02d" % (hundredths // 6000, hundredths // 100 % 60, hundredths % 100)


def tallies(game, name):
    return [t for t in TALLY_LINE.findall(game.read("debug.txt") or "") if t[0] == name]


def record_of(game, name):
    text = game.read("records/campaign/%s.rec" % name)
    return dict(line.split(" ", 1) for line in text.splitlines()) if text else None


def walk_both_maps(game, tallies_before, stand=0.0):
    """From the first map's start: stands still for `stand` seconds (a
    player looking round), then walks through the first two maps' portals,
    and waits for the second one's tally."""
    if stand:
        time.sleep(stand)
    game.hold_until("w", lambda: game.setting("Level") == "2", 30, "two portals walked through")
    wait_for(lambda: len(tallies(game, "data/e2e02.bmp")) > tallies_before, 30, "the second map's tally")


@case
def best_runs_are_kept_with_their_demos(ctx):
    """Each finished map's time shows in the tally over the next map's start
    and in --levelstat's file; the first run sets the record, with a demo
    that demoverify replays to the same time; a slower run keeps it; a
    faster one replaces the record and its demo. The second map is finished
    while the first one's tally shows, and its demo verifies too."""
    game = Game(ctx.game, ctx.data, ctx.helper, keep_on_failure=ctx.keep, maps=[WALK_DOWN, WALK_DOWN, WALK_UP],
                args=["--levelstat", "levelstat.txt"])
    ctx.games.append(game)
    with open(game.path("data/par.txt"), "w") as f:
        f.write("# the first map only\ndata/e2e01.bmp 5\n")
    game.start()
    game.find_window()
    play_from_menu(game)
    walk_both_maps(game, 0, stand=1.5)
    image = game.screenshot()
    save_shot(ctx, game, "tally", image)
    expect(image.count(MAP_NUMBER, is_white) > 40, "no map number with the tally")
    expect(image.count(TALLY, is_white) > 300, "no tally under the map number")
    expect(image.count(PAST_TALLY, is_white) == 0, "the tally runs on to the right")
    first = tallies(game, "data/e2e01.bmp")
    expect(len(first) == 1, "not one tally of the first map: %r" % first)
    _, ticks, shown, retries, calmed, souls, lines = first[0]
    ticks = int(ticks)
    expect(shown == time_text(ticks), "the tally's time %s is not %d ticks of 16 ms" % (shown, ticks))
    expect(lines.startswith("Map 1 in %s, par 0:05 / First best time" % shown), "the tally said %r" % lines)
    expect((retries, calmed, souls) == ("0", "0", "0"), "retries and souls %r" % ((retries, calmed, souls),))
    record = record_of(game, "e2e01")
    expect(record and record["ticks"] == str(ticks), "the record %r is not the run's %d ticks" % (record, ticks))

    def verify(name, ticks, shown, outcome="map finished"):
        status, said = demoverify(ctx, game, "records/campaign/" + name)
        expect(status == 0 and ("time %s, %s after %d ticks, digest ok" % (shown, outcome, ticks)) in said,
               "demoverify on %s: %r" % (name, said))
    verify(record["demo"], ticks, shown)
    second = tallies(game, "data/e2e02.bmp")[0]
    record2 = record_of(game, "e2e02")
    expect(record2, "no record of the second map: %r\n%s" % (second, game.tail_log()))
    verify(record2["demo"], int(second[1]), second[2])

    # Slower: the player stands longer first. The record and its demo stay.
    kept = game.read("records/campaign/e2e01.rec")
    kept_demo = open(game.path("records/campaign/" + record["demo"]), "rb").read()
    pause(game)
    game.tap("Down", "Return")  # Restart
    wait_playing(game)
    walk_both_maps(game, 1, stand=3.0)
    slower = tallies(game, "data/e2e01.bmp")[1]
    expect(int(slower[1]) > ticks, "the slower run took %s ticks, the first %d" % (slower[1], ticks))
    expect("Best %s, not beaten" % shown in slower[6], "the slower run's tally said %r" % slower[6])
    expect(game.read("records/campaign/e2e01.rec") == kept, "the slower run changed the record")
    expect(open(game.path("records/campaign/" + record["demo"]), "rb").read() == kept_demo,
           "the slower run changed the record's demo")

    # Faster: no standing still. Both are replaced, the old demo gone.
    pause(game)
    game.tap("Down", "Return")
    wait_playing(game)
    walk_both_maps(game, 2)
    faster = tallies(game, "data/e2e01.bmp")[2]
    expect(int(faster[1]) < ticks, "the faster run took %s ticks, the first %d" % (faster[1], ticks))
    expect("New best! Was %s" % shown in faster[6], "the faster run's tally said %r" % faster[6])
    new = record_of(game, "e2e01")
    expect(new["ticks"] == faster[1] and new["demo"] != record["demo"], "the record after the faster run: %r" % new)
    expect(not os.path.exists(game.path("records/campaign/" + record["demo"])), "the replaced demo is still there")
    verify(new["demo"], int(faster[1]), faster[2])

    stats = open(game.path("levelstat.txt")).read().splitlines()
    expect([line for line in stats if "e2e01" in line] ==
           ["map data/e2e01.bmp ticks %s time %s retries 0 souls 0/0" % (t[1], t[2])
            for t in (first[0], slower, faster)], "--levelstat wrote %r" % stats)
    expect(len(stats) == 6, "--levelstat wrote %d lines for six finished maps" % len(stats))
    game.process.send_signal(signal.SIGTERM)
    game.wait_exit()

    # --playdemo plays the kept run back to its end and its time.
    game.relaunch("--playdemo", "records/campaign/" + new["demo"])
    expect_clean_exit(game, 120)
    logged(game, r"Demo played records/campaign/%s: map finished after %s ticks, digest [0-9a-f]{16}; recorded "
           r"map finished after %s ticks, digest [0-9a-f]{16} \(match\)$" % (re.escape(new["demo"]), faster[1],
                                                                            faster[1]), "--playdemo's end")
    logged(game, r"Demo time %s \(%s ticks of play\)$" % (re.escape(faster[2]), faster[1]), "--playdemo's time")


@case
def the_tally_fits_in_every_language_and_fullscreen(ctx):
    """The tally over the second map's start, in each language in the
    800x600 window and fullscreen on a wide screen (a 1440x1080 picture):
    drawn under the map's number and ending well inside the picture."""
    for wide, (language, language_row) in [(wide, lang) for wide in (False, True) for lang in LANGUAGES]:
        game = start(ctx, maps=[WALK_DOWN, WALK_UP], **({"screen": WIDE_SCREEN, "args": ["--fullscreen"]}
                                                          if wide else {}))

        def view():
            image = game.screenshot(1, WIDE_SCREEN) if wide else game.screenshot()
            return image, (image.resampled(WIDE_PICTURE, 800, 600) if wide else image)

        def wait_rows(layout, what):
            wait_for(lambda: menu_rows(view()[1], layout) == layout, 60, "%s: %s" % (language, what), interval=0.2)
        wait_rows(LANGUAGE, "the language screen")
        for y in sorted((y for y, state in LANGUAGE.items() if state and language_row <= y < 0.0), reverse=True):
            game.tap("Down", hold=1.0)
            wait_rows(with_focus(LANGUAGE, y), "the focus on row %s" % y)
        game.tap("Return", hold=1.0)
        wait_rows(MAIN_FRESH, "the main menu")
        game.tap("Return", hold=1.0)  # Play
        game.hold_until("w", lambda: game.setting("Level") == "1", 60, "the first portal")

        def shown():
            image, picture = view()
            return (image, picture) if picture.count(TALLY, is_white) > 300 else None
        image, picture = wait_for(shown, 30, "%s: the tally" % language, interval=0.1)
        what = "%s%s" % (language.lower(), "-fullscreen" if wide else "")
        save_shot(ctx, game, "tally-" + what, image)
        expect(picture.count(MAP_NUMBER, is_white) > 40, "%s: no map number over the tally" % what)
        expect(picture.count(PAST_TALLY, is_white) == 0, "%s: the tally runs on to the right" % what)
        game.process.send_signal(signal.SIGTERM)
        game.wait_exit()


# The Records screen of two maps, the first with a best run: its caption,
# a row a map, Back. In play no run can be chosen, so Back has the focus.
RECORDS = {0.5: "shown", 0.3: "focused", 0.15: "shown", -0.85: "shown"}
RECORDS_IN_PLAY = {0.5: "shown", 0.3: "shown", 0.15: "shown", -0.85: "focused"}
ROW_RECORDS_DOWNS = 7  # from Music on the options screen, past Back


@case
def a_best_run_plays_back_from_the_records_screen(ctx):
    """The Records screen lists each map's best and par (in play, to look
    at); from the start menu the first map's best run plays back in the
    window, replays as recorded, and the main menu comes back."""
    game = start(ctx, maps=[WALK_DOWN, WALK_UP])
    play_from_menu(game)
    game.hold_until("w", lambda: game.setting("Level") == "1", 30, "the first portal")
    wait_for(lambda: record_of(game, "e2e01"), 30, "the first map's record")
    record = record_of(game, "e2e01")
    pause(game)
    game.tap("Down", "Down", "Return")
    wait_screen(game, OPTIONS, "the options screen")
    game.tap(*["Down"] * ROW_RECORDS_DOWNS)
    game.tap("Return")
    save_shot(ctx, game, "records-in-play", wait_screen(game, RECORDS_IN_PLAY, "the Records screen in play"))
    game.tap("Escape")
    wait_screen(game, OPTIONS, "the options screen again")
    game.tap("Escape")
    wait_screen(game, MAIN_SAVED, "the pause menu again")
    game.tap("Down", "Down", "Down", "Down", "Return")  # Quit
    expect_clean_exit(game)

    again = Game(ctx.game, ctx.data, ctx.helper, keep_on_failure=ctx.keep, maps=[WALK_DOWN, WALK_UP])
    ctx.games.append(again)
    shutil.copytree(game.path("records"), again.path("records"))
    again.start()
    again.find_window()
    choose_english(again)
    wait_screen(again, MAIN_FRESH, "the main menu")
    again.tap("Down", "Return")  # Options: no Restart on a fresh start
    wait_screen(again, OPTIONS, "the options screen")
    again.tap(*["Down"] * ROW_RECORDS_DOWNS)
    again.tap("Return")
    listed = wait_screen(again, RECORDS, "the Records screen")
    save_shot(ctx, again, "records", listed)
    expect(listed.count(RIGHT_EDGE, is_lit) == 0, "the Records screen runs on to the window's right edge")
    again.tap("Return")
    wait_for(lambda: "Demo time" in (again.read("debug.txt") or ""), 60, "the best run to play to its end")
    logged(again, r"Demo played records/campaign/%s: map finished after %s ticks, digest [0-9a-f]{16}; "
           r"recorded map finished after %s ticks, digest [0-9a-f]{16} \(match\)$"
           % (re.escape(record["demo"]), record["ticks"], record["ticks"]), "the best run played back")
    logged(again, r"Demo time %s \(%s ticks of play\)$" % (re.escape(time_text(int(record["ticks"]))),
                                                         record["ticks"]), "the best run's time")
    wait_screen(again, MAIN_FRESH, "the main menu after the run")
    expect(again.setting("Level") is None or again.setting("Level") == "0", "watching moved Level")
    again.tap("Escape")
    expect_clean_exit(again)


CAPTION = (200, 528, 600, 572)  # the caption's line at the picture's bottom


@case
def captions_tell_a_burst_hitting_a_wall(ctx):
    """With captions chosen, a burst fired at the wall ahead is told at the
    picture's bottom, in white, and the line is clear before it (the other
    colour pair chosen too, for the screenshot)."""
    game = start(ctx, maps=[WALK_DOWN], sections={"accessibility": {"Captions": "1", "Colours": "1"}})
    play_from_menu(game)
    before = game.screenshot()
    expect(before.count(CAPTION, is_white) < 20, "the caption's line is not clear before the burst")
    game.tap("space")
    seen = []

    def captioned():
        image = game.screenshot()
        if image.count(CAPTION, is_white) > 40:
            seen.append(image)
        return seen
    wait_for(captioned, 30, "a caption for the wall hit", interval=0.05)
    save_shot(ctx, game, "caption", seen[0])
    game.process.send_signal(signal.SIGTERM)
    game.wait_exit()


# Captions through the real game, in every language, in today's window and
# fullscreen on a 4:3 screen: a soul ahead in a wide corridor (bursts
# relieve it, then hit the wall behind it, within a burst's reach), the
# portal one step back, and a second map whose virus a few steps ahead ends
# in a breakdown. Nothing white lies at the picture's bottom in either, so
# what is white there is the caption.
SOUL_AHEAD = ["#####",
              "#.P.#",
              "#.@.#",
              "#...#",
              "#...#",
              "#.M.#",
              "#####"]
VIRUS_AHEAD = ["#####",
               "#...#",
               "#.@.#",
               "#...#",
               "#vvv#",
               "#vvv#",
               "#####"]
CAPTION_TEXTS = ["[a soul relieved]", "[a wall hit]", "[map finished]", "[breakdown]"]
CAPTION_SCREENS = {"window": ((800, 600), []), "fullscreen": ((1440, 1080), ["--fullscreen"])}


def is_caption_white(r, g, b):
    return min(r, g, b) > 180


def caption_seen(game, box):
    """The caption at the bottom of the picture `box` (x0, y0, x1, y1 of the
    screen) as the screen shows it now: its text (told by where its last
    letter ends: the font's letters are all one width, a fortieth of the
    picture, and the line starts at 0.35 of its width) and its extent, or
    None when nothing white is there. Raises if something white is there
    that is not where a caption's letters go."""
    x0, y0, x1, y1 = box
    width, height = x1 - x0, y1 - y0
    top, bottom = y0 + int(0.86 * height), y0 + int(0.945 * height)
    band = game.screen_band(top, bottom, x1)
    lit = [(x, y) for y in range(band.height) for x in range(x0, x1)
           if is_caption_white(*band.rgb[(y * band.width + x) * 3:(y * band.width + x) * 3 + 3])]
    if len(lit) < 20:
        return None
    left, right = min(x for x, _ in lit), max(x for x, _ in lit)
    rows = (top + min(y for _, y in lit), top + max(y for _, y in lit))
    start, cell = x0 + 0.35 * width, width / 40.0
    letters = int((right - start) // cell) + 1
    texts = [t for t in CAPTION_TEXTS if len(t) == letters]
    if not (start - 1 <= left < start + cell) or not texts:
        raise Failure("white at the picture's bottom from column %d to %d is no caption (a line starts at %.0f, "
                      "letters %.1f wide)" % (left, right, start, cell))
    # The brackets span a letter's height; only a lower-case letter's tail
    # (the p of "map") reaches below them.
    line = top + max(y for x, y in lit if x < start + cell)
    return {"text": texts[0], "left": left, "right": right, "rows": rows, "line": line, "image": band,
            "margin": x1 - 1 - right, "below": y1 - 1 - rows[1]}


def captions_case(language, row, screen):
    size, args = CAPTION_SCREENS[screen]

    def run(ctx):
        game = start(ctx, screen=size, args=args, maps=[SOUL_AHEAD, VIRUS_AHEAD],
                     sections={"accessibility": {"Captions": "1", "Colours": "1"}})
        if args:
            wait_for(lambda: game.window_geometry() == (0, 0) + size, 30, "the window to cover the screen")
        box = picture_box(size)
        box = (box[0], size[1] - box[3], box[2], size[1] - box[1])  # rows from the top

        def shown():
            if not game.running():
                raise Failure("the game ended; messages %r\n%s" % (game.messages(), game.tail_log()))
            image = game.screenshot(1, size)
            return image.resampled(box, 800, 600) if size != (800, 600) else image

        def wait_rows(layout, what):
            wait_for(lambda: menu_rows(shown(), layout) == layout, 60, what, interval=0.2)

        wait_rows(LANGUAGE, "the language screen")
        for y in [y for y in sorted(LANGUAGE, reverse=True) if row <= y < 0.0]:
            game.tap("Down", hold=1.0)
            wait_rows(with_focus(LANGUAGE, y), "the focus on row %s" % y)
        game.tap("Return", hold=1.0)
        wait_rows(MAIN_FRESH, "the main menu")
        game.tap("Return")
        wait_for(lambda: playing(shown()), 60, "the map drawn", interval=0.2)
        expect(caption_seen(game, box) is None, "a caption before anything was heard")

        seen = {}
        where = "%s, %s %dx%d" % (language, screen, size[0], size[1])

        def told(text):
            def check():
                if not game.running():
                    raise Failure("the game ended; messages %r\n%s" % (game.messages(), game.tail_log()))
                caption = caption_seen(game, box)
                if caption:
                    seen.setdefault(caption["text"], caption)
                return text in seen
            return check
        # Bursts held down: the first two relieve the soul, the next hit the
        # wall behind where it stood.
        game.hold_until("space", told(CAPTION_TEXTS[0]), 60, "%s: %r" % (where, CAPTION_TEXTS[0]))
        game.hold_until("space", told(CAPTION_TEXTS[1]), 60, "%s: %r" % (where, CAPTION_TEXTS[1]))
        # One step back onto the portal: told on the next map's first moments.
        game.hold_until("s", lambda: game.setting("Level") == "1", 30, "%s: the portal" % where)
        wait_for(told(CAPTION_TEXTS[2]), 30, "%s: %r" % (where, CAPTION_TEXTS[2]), interval=0.05)
        if size == (800, 600) and language == "English":
            # The other pair's virus floor ahead and its bar, with the caption.
            save_shot(ctx, game, "other-pair")
        game.hold_until("w", told(CAPTION_TEXTS[3]), 60, "%s: %r" % (where, CAPTION_TEXTS[3]))
        english = language == "English"
        tail = seen[CAPTION_TEXTS[2]]
        expect((tail["rows"][1] > tail["line"]) == english, "%s: %r not in the language's letters (rows to %d, "
               "the brackets' to %d)" % (where, CAPTION_TEXTS[2], tail["rows"][1], tail["line"]))
        for text in CAPTION_TEXTS:
            caption = seen[text]
            print("%s: %-19s columns %d to %d, rows %d to %d: %d columns to the picture's right edge, "
                  "%d rows to its bottom" % (where, text if english else text.upper(), caption["left"], caption["right"], caption["rows"][0],
                                             caption["rows"][1], caption["margin"], caption["below"]))
            # Inside the picture with room to spare, and above the band
            # along its bottom edge for the virus underfoot.
            expect(caption["margin"] > size[0] // 40, "%s: %r ends %d columns from the edge"
                   % (where, text, caption["margin"]))
            expect(caption["below"] > (box[3] - box[1]) * 0.045, "%s: %r reaches down to the bottom band"
                   % (where, text))
            name = "caption-%s-%s-%s" % (language.lower(), screen, text.strip("[]").replace(" ", "-"))
            save_shot(ctx, game, name, caption["image"])
        game.process.send_signal(signal.SIGTERM)
        expect(game.wait_exit() == 0, "exit status not 0")
    CASES["captions_in_%s_%s" % (language.lower(), screen)] = run


for _language, _row in LANGUAGES:
    for _screen in CAPTION_SCREENS:
        captions_case(_language, _row, _screen)


@case
def captions_fit_a_wide_4k_screen(ctx):
    """--widescreen fullscreen on a 3840x2160 screen, a map played at once
    with --map (so in English; the other languages' capitals are as wide):
    the captions for a soul relieved and a wall hit end inside the 4:3
    picture the display is drawn in, though the world goes on beside it."""
    size = (3840, 2160)
    game = Game(ctx.game, ctx.data, ctx.helper, keep_on_failure=ctx.keep, screen=size,
                args=["--fullscreen", "--widescreen", "--map", "soul.bmp"],
                sections={"accessibility": {"Captions": "1"}})
    ctx.games.append(game)
    write_map(os.path.join(game.dir, "soul.bmp"), SOUL_AHEAD)
    game.start()
    game.find_window()
    wait_for(lambda: game.window_geometry() == (0, 0) + size, 30, "the window to cover the screen")
    box = picture_box(size)
    box = (box[0], size[1] - box[3], box[2], size[1] - box[1])
    seen = {}

    def told(text):
        def check():
            expect(game.running(), "the game ended; messages %r\n%s" % (game.messages(), game.tail_log()))
            caption = caption_seen(game, box)
            if caption:
                seen.setdefault(caption["text"], caption)
            return text in seen
        return check
    for text in CAPTION_TEXTS[:2]:
        game.hold_until("space", told(text), 60, "%r on the wide screen" % text)
    for text in CAPTION_TEXTS[:2]:
        caption = seen[text]
        print("3840x2160 widescreen, the picture's columns %d to %d: %-19s columns %d to %d, rows %d to %d: %d "
              "columns to the picture's right edge" % (box[0], box[2] - 1, text, caption["left"], caption["right"],
                                                       caption["rows"][0], caption["rows"][1], caption["margin"]))
        expect(caption["margin"] > (box[2] - box[0]) // 40, "%r ends %d columns from the picture's edge"
               % (text, caption["margin"]))
        save_shot(ctx, game, "caption-wide-4k-" + text.strip("[]").replace(" ", "-"), caption["image"])
    game.process.send_signal(signal.SIGTERM)
    expect(game.wait_exit() == 0, "exit status not 0")


@case
def captions_come_and_go_in_demo_playback(ctx):
    """A run with a caption in it, recorded and played back with captions
    chosen: the caption shows in the playback and goes again while the
    playback goes on, as it did in play."""
    game = start(ctx, maps=[WALK_DOWN], args=["--record", "run.demo"],
                 sections={"accessibility": {"Captions": "1"}})
    play_from_menu(game)
    picture = (0, 0, 800, 600)

    def running(what):
        expect(game.running(), "the %s ended; messages %r\n%s" % (what, game.messages(), game.tail_log()))
        return True
    game.tap("space")
    first = wait_for(lambda: running("play") and caption_seen(game, picture), 30, "a caption in play")
    wait_for(lambda: running("play") and caption_seen(game, picture) is None, 30, "%r to go" % first["text"])
    # Some play after it, so that the playback goes on for a while once the
    # caption has gone.
    wait_for(played_on(game), 30, "play to go on")
    quit_from_pause_menu(game)

    game.relaunch("--playdemo", "run.demo")
    shown = wait_for(lambda: running("playback") and caption_seen(game, picture), 60, "a caption in the playback")
    expect(shown["text"] == first["text"], "the playback told %r, play %r" % (shown["text"], first["text"]))
    wait_for(lambda: running("playback") and caption_seen(game, picture) is None, 30,
             "%r to go in the playback" % shown["text"])
    expect_clean_exit(game)


@case
def breakdown_replays_the_map(ctx):
    """Standing on the virus ends in a breakdown, and the map starts over with
    the player back at the start."""
    game = start(ctx, maps=[VIRUS_CORRIDOR])
    play_from_menu(game)
    normal = brightness(game.screenshot(4))
    game.hold_until("d", lambda: broken_down(game.screenshot(4), normal), 60, "the breakdown")
    save_shot(ctx, game, "breakdown")
    wait_for(lambda: playing(game.screenshot(4)), 30, "the map to start over", interval=0.2)
    # One step right reaches the portal only from the start; the only map is
    # then finished.
    game.tap("a")
    expect(game.wait_exit(10) == 0, "exit status not 0")
    expect(game.messages() == [CONGRATULATIONS], "not the end of the game: %r" % game.messages())


def close_case(name, where, signal_number=None, trials=1):
    """The close button, or a signal from outside (a logout, Ctrl+C, a plain
    kill), ends the game as Quit does: exit status 0, no message, the
    settings and the progress kept."""
    def trial(ctx):
        game = start(ctx, maps=THREE_MAPS, settings={"Music": 4})
        choose_english(game)
        if where == "main menu":
            wait_screen(game, MAIN_FRESH, "the main menu")
        elif where == "options":
            wait_screen(game, MAIN_FRESH, "the main menu")
            game.tap("Down", "Return")
            wait_screen(game, OPTIONS, "the options screen")
            game.tap("Left")
        else:
            wait_screen(game, MAIN_FRESH, "the main menu")
            game.tap("Return")
            wait_playing(game)
            finish_map(game, "w", 1)
            if where == "pause menu":
                pause(game)
            else:
                wait_playing(game)
        if signal_number is None:
            game.close_window()
        else:
            game.process.send_signal(signal_number)
        expect_clean_exit(game, 30)
        expected = {"music": "3" if where == "options" else "4"}
        if where in ("play", "pause menu"):
            expected["level"] = "1"
        expect(all(game.setting(k) == v for k, v in expected.items()),
               "settings after closing: %r, expected %r" % (game.settings(), expected))

    def run(ctx):
        # The fault this guards against came and went from run to run.
        for _ in range(trials):
            trial(ctx)
    CASES[name] = run


close_case("close_button_at_the_main_menu", "main menu")
close_case("close_button_in_the_options", "options")
close_case("close_button_in_play", "play")
close_case("close_button_at_the_pause_menu", "pause menu")
for _signal in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    close_case("%s_in_play" % _signal.name.lower(), "play", _signal, trials=2)
    close_case("%s_in_the_options" % _signal.name.lower(), "options", _signal)


# ---------------------------------------------------------------- when the desktop goes away

DISPLAY_LOST = r'^\(\S+:\d+\) The display ":\d+" was lost \(.*\); the game ends$'
# The signals that end a process with a core dump.
CORE_SIGNALS = {signal.SIGQUIT, signal.SIGILL, signal.SIGTRAP, signal.SIGABRT, signal.SIGBUS, signal.SIGFPE,
                signal.SIGSEGV, signal.SIGSYS}


def how_it_ended(status):
    if status is None:
        return "still running"
    if status < 0:
        return "killed by %s%s" % (signal.Signals(-status).name, " (a core)" if -status in CORE_SIGNALS else "")
    return "exit status %d" % status


def settings_bytes(game):
    try:
        with open(game.path("virus.cfg"), "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def go_to(ctx, game, where):
    """From a start to `where`: "language screen", "options", "play", "pause
    menu" (after the first map, so that the game has written virus.cfg), or
    "playback" (for a game started with --playdemo)."""
    if where == "playback":
        wait_for(lambda: "Framerate count" in (game.read("debug.txt") or ""), 60, "the playback's first frame")
        return
    if where == "congratulation box":
        choose_english(game)
        wait_screen(game, MAIN_SAVED, "the main menu")
        game.tap("Return")
        wait_playing(game)
        game.hold_until(KEY_FOR_MAP[2], game.messages, 30, "the congratulation box")
        return
    if where == "language screen":
        wait_screen(game, LANGUAGE, "the language screen")
        return
    choose_english(game)
    wait_screen(game, MAIN_FRESH, "the main menu")
    if where == "options":
        game.tap("Down", "Return")
        wait_screen(game, OPTIONS, "the options screen")
        game.tap("Left")
        return
    game.tap("Return")
    wait_playing(game)
    if where == "pause menu":
        finish_map(game, "w", 1)
        pause(game)


def stay_until_the_display_is_lost(game):
    """Makes the game's message box stay on the screen, as xmessage does
    until it is answered or its display is gone."""
    with open(game.path("bin/xmessage"), "w") as f:
        f.write('#!/bin/sh\nfor text; do :; done\nprintf "%%s\\n\\036\\n" "$text" >> "%s"\n'
                'while xdotool getmouselocation >/dev/null 2>&1; do sleep 0.1; done\nexit 1\n'
                % game.path("messages.txt"))


def lose_the_display(game, deadline=2):
    """Kills the game's X server, as its crash or the end of the session
    would; returns the game's exit status, or None if it has not ended
    within the deadline."""
    game.xvfb.send_signal(signal.SIGKILL)
    game.xvfb.wait()
    # A killed server leaves its socket and lock files behind; cleared as a
    # session clears a crashed server's, so that an X server of another
    # user (Xwayland under a desktop, which cannot remove root's files)
    # still finds free displays on a machine that ran these cases.
    number = game.env["DISPLAY"].lstrip(":")
    for leftover in ("/tmp/.X11-unix/X" + number, "/tmp/.X%s-lock" % number):
        try:
            os.unlink(leftover)
        except FileNotFoundError:
            pass
    try:
        return game.process.wait(deadline * SLOWDOWN)
    except subprocess.TimeoutExpired:
        return None


def lost_display_case(name, where, record=False, trials=1):
    """The X server goes away under the game: it ends within 2 s with
    status 0, virus.cfg as it was, and says why in debug.txt; a demo being
    recorded ends there and verifies."""
    def trial(ctx):
        args = ["--record", "run.demo"] if record else []
        if where == "playback":
            args = ["--playdemo", os.path.join(os.path.dirname(os.path.abspath(ctx.data)), "demos", "map01.demo")]
        settings = {"Music": 4, "Level": 2} if where == "congratulation box" else {"Music": 4}
        game = Game(ctx.game, ctx.data, ctx.helper, keep_on_failure=ctx.keep, args=args, settings=settings,
                    maps=[DEMO_ROOM] if record else (None if where == "playback" else THREE_MAPS))
        ctx.games.append(game)
        if where == "congratulation box":
            stay_until_the_display_is_lost(game)
        game.start()
        game.find_window()
        go_to(ctx, game, where)
        if record:
            # Turning, so that the recorded ticks differ from the world
            # the recording started from.
            heading = headings(game)[-1]
            game.hold_until("Right", lambda: headings(game)[-1] != heading, 30, "the heading to change")
        before = settings_bytes(game)
        status = lose_the_display(game)
        expect(status == 0, "%s %.0f s after the display was lost\n%s"
               % (how_it_ended(status), 2 * SLOWDOWN, game.tail_log()))
        expect(settings_bytes(game) == before, "virus.cfg changed: %r, was %r" % (settings_bytes(game), before))
        logged(game, DISPLAY_LOST, "the line about the lost display")
        if record:
            ended = logged(game, r"Demo recorded to run\.demo: quit after (\d+) ticks", "the recording's end")
            verified, said = demoverify(ctx, game, "run.demo")
            expect(verified == 0 and said.endswith("quit after %s ticks, digest ok\n" % ended.group(1)),
                   "demoverify: %r" % said)

    def run(ctx):
        for _ in range(trials):
            trial(ctx)
    CASES[name] = run


lost_display_case("display_lost_at_the_language_screen", "language screen")
lost_display_case("display_lost_in_the_options", "options")
# In play the main thread reads the pointer under Allegro's X lock while
# Allegro's input thread reads events: which one finds the loss varies.
lost_display_case("display_lost_in_play", "play", trials=3)
lost_display_case("display_lost_at_the_pause_menu", "pause menu")
lost_display_case("display_lost_while_recording", "play", record=True, trials=2)
lost_display_case("display_lost_during_playback", "playback")
lost_display_case("display_lost_at_the_congratulation_box", "congratulation box")


@case
def sigterm_during_start_up(ctx):
    """SIGTERM 20 to 100 ms after the start, while the program loads,
    Allegro starts and the window and its GL mode are made: the game ends
    as soon as it can, with status 0 and virus.cfg as it was."""
    for delay in (0.02, 0.04, 0.06, 0.08, 0.1):
        game = Game(ctx.game, ctx.data, ctx.helper, keep_on_failure=ctx.keep, settings={"Music": 4})
        ctx.games.append(game)
        before = settings_bytes(game)
        game.start()
        began = time.monotonic()
        # The moment of the signal is what is tested here, so it is a time
        # after the start and not something the game shows.
        time.sleep(max(0.0, delay - (time.monotonic() - began)))
        game.process.send_signal(signal.SIGTERM)
        try:
            status = game.process.wait(30 * SLOWDOWN)
        except subprocess.TimeoutExpired:
            status = None
        expect(status == 0, "SIGTERM %d ms after the start: %s\n%s"
               % (delay * 1000, how_it_ended(status), game.tail_log()))
        expect(settings_bytes(game) == before, "SIGTERM %d ms after the start changed virus.cfg: %r"
               % (delay * 1000, settings_bytes(game)))


@case
def sighup_ignored_by_nohup_plays_on(ctx):
    """Started by nohup, the game plays on after a SIGHUP (the terminal it
    was started from closed), and quits from the pause menu as always."""
    game = Game("nohup", ctx.data, ctx.helper, keep_on_failure=ctx.keep, maps=THREE_MAPS, args=[ctx.game])
    ctx.games.append(game)
    game.start()
    game.find_window()
    play_from_menu(game)
    game.process.send_signal(signal.SIGHUP)
    finish_map(game, "w", 1)
    expect(game.running(), "the game ended after SIGHUP: %s" % how_it_ended(game.process.poll()))
    quit_from_pause_menu(game)


@case
def damaged_settings_file(ctx):
    """A settings file of bytes that are no text at all (here a UTF-8 form
    that Allegro's reader spins on): the menu comes up, play starts at the
    first map and the progress is saved in a whole new file."""
    game = Game(ctx.game, ctx.data, ctx.helper, keep_on_failure=ctx.keep, maps=THREE_MAPS)
    ctx.games.append(game)
    with open(game.path("virus.cfg"), "wb") as f:
        f.write(bytes([0xFD, 0xAC, 0x90, 0x8A, 0x91, 0x9B]))
    game.start()
    game.find_window()
    play_from_menu(game)
    finish_map(game, "w", 1)
    pause(game)
    game.tap("Down", "Down", "Down", "Down", "Return")  # Quit
    expect_clean_exit(game)
    expect(game.settings() == {"level": "1"}, "settings after playing: %r" % game.settings())


@case
def hand_written_settings_keep_the_level(ctx):
    """A virus.cfg written by hand, its sections not parted by blank lines:
    the level the portal counts is saved in [config], where the next start
    finds it, offers Continue and plays the second map."""
    game = Game(ctx.game, ctx.data, ctx.helper, keep_on_failure=ctx.keep, maps=THREE_MAPS)
    ctx.games.append(game)
    with open(game.path("virus.cfg"), "w") as f:
        f.write("[config]\nMusic = 3\n[display]\nScale = 1\n")
    game.start()
    game.find_window()
    play_from_menu(game)
    finish_map(game, "w", 1)
    pause(game)
    game.tap("Down", "Down", "Down", "Down", "Return")  # Quit
    expect_clean_exit(game)
    expect(game.settings() == {"music": "3", "level": "1"}, "[config] after playing: %r" % game.settings())
    expect(game.settings("display").get("scale") == "1" and "level" not in game.settings("display"),
           "[display] after playing: %r" % game.settings("display"))

    game.relaunch()
    game.find_window()
    play_from_menu(game, MAIN_SAVED)
    wait_for(lambda: game.xdo("getwindowname", game.window) == "The Virus - map 2 of 3", 30,
             "the second map named in the window title")
    pause(game)
    game.tap("Down", "Down", "Down", "Down", "Return")  # Quit
    expect_clean_exit(game)


def sweep(game, steps):
    """Moves the pointer over the game's window in small steps, as a hand
    does; yields where each step was meant to put it and where it is."""
    for i in range(steps):
        aim = (150 + 5 * (i % 40), 150)
        game.xdo("mousemove", str(aim[0]), str(aim[1]))
        yield aim, game.pointer()


@case
def pointer_left_alone_without_focus(ctx):
    """While another window has the keyboard focus, a pointer passing over the
    game's window stays where the player moves it; with the focus back the
    game pulls it to the centre again, for turning."""
    # Play goes on without the focus only with pausing turned off.
    game = start(ctx, maps=[WALK_DOWN], sections={"display": {"PauseWhenLeft": 0}})
    play_from_menu(game)
    decoy, decoy_window = game.decoy(850, 650)
    wait_for(lambda: game.xdo("getwindowfocus") == decoy_window, 10, "the focus on the other window")

    # The game hears of the focus change from Allegro's event thread, a
    # moment after the server has it; on a slow machine it may still take
    # the pointer in that moment. From then on it must leave it alone.
    def let_go():
        game.xdo("mousemove", "150", "150")
        wait_for(played_on(game), 30, "play to go on after the move")
        return game.pointer() == (150, 150)
    wait_for(let_go, 60, "the game to let the pointer go")
    seen = len(framerate_lines(game))
    moves = 0
    while moves < 40 or len(framerate_lines(game)) < seen + 2:  # and over a second of play
        for aim, where in sweep(game, 10):
            expect(where == aim, "the pointer was pulled to %r on its way to %r while the game had no focus"
                   % (where, aim))
        moves += 10
        expect(moves < 2000 and game.running(), "the game stopped drawing")

    # With the focus back the game takes the pointer again: wherever it was
    # left, and wherever it is moved after, it is pulled to the centre.
    game.focus()
    wait_for(lambda: game.pointer() == (400, 300), 30, "the pointer centred with the focus back")
    game.xdo("mousemove", "200", "150")
    wait_for(lambda: game.pointer() == (400, 300), 30, "the pointer centred again after a move")


# Open floor and nothing else: calmness stays full, so only the player
# turns the heading.
OPEN_FLOOR = ["#######",
              "#.....#",
              "#..@..#",
              "#.....#",
              "#######"]
MOUSE_SENSITIVITY = 3
MOUSE_PIXELS_PER_MOVE = (2, 5, 20, 50)
MOUSE_MOVES = 60
MOUSE_MOVE_MS = 16  # one move per logic tick


def headings(game):
    return [float(h) for h in re.findall(r"^\(\S+:\d+\) Heading = (\S+)$", game.read("debug.txt") or "", re.M)]


def settled_heading(game, seen):
    """The heading once two lines after the first `seen` ones agree."""
    def check():
        if not game.running():
            raise Failure("the game ended while turning; messages %r\n%s" % (game.messages(), game.tail_log()))
        lines = headings(game)
        return (lines[-1],) if len(lines) >= seen + 2 and lines[-1] == lines[-2] else None
    return wait_for(check, 60, "the heading to settle", interval=0.2)[0]


@case
def mouse_turns_as_far_as_it_is_moved(ctx):
    """Moving the mouse sideways turns the player by (Sensitivity + 1) / 11
    degrees per pixel, slow or fast, right or left."""
    # Play goes on without the focus, at the end, only with pausing turned off.
    game = start(ctx, maps=[OPEN_FLOOR], settings={"Sensitivity": MOUSE_SENSITIVITY},
                 sections={"display": {"PauseWhenLeft": 0}})
    play_from_menu(game)
    heading = settled_heading(game, len(headings(game)))
    table = []
    for pixels in MOUSE_PIXELS_PER_MOVE:
        for direction in (1, -1):
            moved = subprocess.run([ctx.helper, "move", str(direction * pixels), str(MOUSE_MOVES), str(MOUSE_MOVE_MS)],
                                   env=game.env, capture_output=True, text=True, timeout=60)
            expect(moved.returncode == 0, "the pointer could not be moved: %s" % moved.stderr.strip())
            after = settled_heading(game, len(headings(game)))
            expected = (MOUSE_SENSITIVITY + 1) * int(moved.stdout) / 11
            table.append((pixels, direction, (after - heading) / expected))
            heading = after
    report = ", ".join("%d px %s %.0f%%" % (pixels, "right" if direction > 0 else "left", 100 * share)
                       for pixels, direction, share in table)
    print("turned: " + report)
    expect(all(0.95 <= share <= 1.05 for _, _, share in table), "turned off the mouse's motion: " + report)

    # Where the pointer went while another window had the focus is no turn.
    decoy, decoy_window = game.decoy(850, 650)
    wait_for(lambda: game.xdo("getwindowfocus") == decoy_window, 10, "the focus on the other window")

    def left_alone():
        game.xdo("mousemove", "700", "150")
        seen = len(headings(game))
        wait_for(lambda: len(headings(game)) > seen, 30, "a heading line")
        return game.pointer() == (700, 150)
    wait_for(left_alone, 60, "the game to leave the pointer alone")
    heading = settled_heading(game, len(headings(game)))
    game.focus()
    wait_for(lambda: game.pointer() == (400, 300), 30, "the pointer centred with the focus back")
    after = settled_heading(game, len(headings(game)))
    expect(after == heading, "the heading went from %s to %s on getting the focus back" % (heading, after))


def fatal_case(name, expected, remove=(), maps=None, settings=None, through_menu=True, starts_with=False,
               level_after=None, args=(), files=None, cut=None, log_line=None):
    """cut: {file: length} keeps only the first bytes of a data file, or with
    a negative length drops that many from its end. log_line: what debug.txt
    must hold as a line of its own after the "(file:line) " prefix."""
    def run(ctx):
        game = Game(ctx.game, ctx.data, ctx.helper, keep_on_failure=ctx.keep, remove=remove, maps=maps,
                    settings=settings, args=args)
        ctx.games.append(game)
        for file_name, data in (files or {}).items():
            with open(game.path(file_name), "wb") as f:
                f.write(data if data is not None else demo_for_other_maps())
        for data_file, length in (cut or {}).items():
            with open(game.path(data_file), "r+b") as f:
                f.truncate(length if length >= 0 else os.path.getsize(game.path(data_file)) + length)
        game.start()
        if through_menu:
            game.find_window()
            play_from_menu_until_exit(game, MAIN_SAVED if settings and settings.get("Level") else MAIN_FRESH)
        status = game.wait_exit(60)
        expect(status == 0, "exit status %d" % status)
        messages = game.messages()
        ok = (len(messages) == 1 and (messages[0].startswith(expected) if starts_with else messages[0] == expected))
        expect(ok, "message box %r, expected %r" % (messages, expected))
        if level_after is not None:
            expect(game.setting("Level") == level_after, "Level %r, expected %r" % (game.setting("Level"), level_after))
        if log_line is not None:
            logged_line(game, log_line)
    run.__name__ = name
    CASES[name] = run


def play_from_menu_until_exit(game, layout):
    choose_english(game)
    wait_screen(game, layout, "the main menu")
    game.tap("Return")


def logged_line(game, text):
    """debug.txt holds `text` as a line of its own after the prefix."""
    logged(game, r"^\(\S+:\d+\) " + re.escape(text) + "$", "the line %r" % text)


NO_SUCH_FILE = ": No such file or directory"

# What could not be read is named in debug.txt, with the reason; the
# message box keeps the game's own words.
fatal_case("fatal_manifest_missing", "Error opening file", remove=["data/level.txt"],
           log_line="data/level.txt" + NO_SUCH_FILE)
fatal_case("fatal_map_missing", "Error opening file", maps=[WALK_DOWN], remove=["data/e2e01.bmp"],
           log_line="data/e2e01.bmp" + NO_SUCH_FILE)
# The manifest cut inside the last map's name: ".bmp" and the line end gone.
fatal_case("fatal_map_name_cut", "Error opening file", maps=[WALK_DOWN], cut={"data/level.txt": -5},
           log_line="data/e2e01" + NO_SUCH_FILE)
fatal_case("fatal_hit_missing", "Could not load data/hit.wav", remove=["data/hit.wav"])
fatal_case("fatal_both_samples_missing", "Could not load data/hit.wav", remove=["data/hit.wav", "data/hit2.wav"])
fatal_case("fatal_hit2_missing", "Could not load data/hit2.wav", remove=["data/hit2.wav"])
fatal_case("fatal_texture_missing", "failed to load texture", remove=["data/wall.bmp"],
           log_line="data/wall.bmp" + NO_SUCH_FILE)
fatal_case("fatal_animation_missing", "Failed to load anim file", remove=["data/pill.txt"],
           log_line="data/pill.txt" + NO_SUCH_FILE)
# Damaged animation files: only the frame delay left, and the last frame's
# name cut ("data/pill1.bmp" down to "data/pill").
fatal_case("fatal_animation_cut_after_the_delay", "Failed to load anim file", cut={"data/pill.txt": 3},
           log_line="data/pill.txt: the frame count is missing or not a whole number in range")
fatal_case("fatal_animation_frame_name_cut", "failed to load texture", cut={"data/pill.txt": -6},
           log_line="data/pill" + NO_SUCH_FILE)
fatal_case("fatal_soundtrack_missing", "Can't load clouds.it", remove=["data/clouds.it"])
fatal_case("fatal_saved_level_past_the_end", CONGRATULATIONS, maps=THREE_MAPS, settings={"Level": 3},
           level_after="0")
fatal_case("fatal_demo_not_a_demo", "Can't play the demo run.demo: not a demo: wrong magic word",
           files={"run.demo": b"hello"}, args=["--playdemo", "run.demo"], through_menu=False)
fatal_case("fatal_demo_for_other_maps", "This demo was recorded with other maps than the level list names",
           maps=[WALK_DOWN], files={"run.demo": None}, args=["--timedemo", "run.demo"], through_menu=False,
           starts_with=True)
fatal_case("fatal_menu_font_missing", "Could not load data/font.dat", remove=["data/font.dat"],
           through_menu=False, starts_with=True)
# Cut inside a glyph's height field: Allegro's reader once freed twice there.
fatal_case("fatal_menu_font_cut", "Could not load data/font.dat", cut={"data/font.dat": 1298},
           through_menu=False, starts_with=True)


# ---------------------------------------------------------------- demos

# A room to walk about in: a virus spreading with the random numbers in a
# walled-in corner, pickups and a walled-in chaser to sort among the
# objects, and a walled-in portal: nothing the keys do can end the run.
DEMO_ROOM = ["##########",
             "#v.#...#M#",
             "#..#...###",
             "####.u...#",
             "#...@....#",
             "#..c.....#",
             "#......###",
             "#......#P#",
             "##########"]

SUMMARY = r"([a-z ]+) after (\d+) ticks, digest ([0-9a-f]{16})"


def demo_for_other_maps():
    """A well-formed demo of no ticks for a map no manifest names."""
    name = b"data/elsewhere.bmp"
    header = b"VDEM" + struct.pack("<HHIii", 1, 1, 7, 0, 0) + struct.pack("<H", len(name)) + name
    return header + b"Z" + struct.pack("<IBBIQ", 14, 4, 0, 0, 0)


def logged(game, pattern, what):
    found = re.search(pattern, game.read("debug.txt") or "", re.M)
    expect(found, "debug.txt lacks %s:\n%s" % (what, game.read("debug.txt")))
    return found


def demoverify(ctx, game, *files):
    if not ctx.demoverify:
        raise Failure("the demo cases need --demoverify")
    result = subprocess.run([ctx.demoverify] + list(files), cwd=game.dir, capture_output=True, text=True,
                            timeout=300)
    return result.returncode, result.stdout + result.stderr


def pointer_moves(game, pixels, count):
    """Moves the pointer sideways by `pixels`, `count` times, each time once
    play has taken the last move: it puts the pointer back in the middle of
    the window as it reads it."""
    for _ in range(count):
        game.xdo("mousemove_relative", "--", str(pixels), "0")
        wait_for(lambda: game.pointer() == (400, 300), 30, "the game to take the pointer's move")


@case
def demo_plays_back_the_same_everywhere(ctx):
    """A run recorded through the window from real key and pointer events,
    with a pause in it, ends in one world: in --playdemo, in --timedemo and
    in demoverify, and virus.cfg is left alone by the playbacks."""
    game = start(ctx, maps=[DEMO_ROOM], settings={"Sensitivity": 3}, args=["--record", "run.demo"])
    play_from_menu(game)
    # Each key is held until play has gone on with it, and each move of the
    # pointer waits for the game to take it (it puts the pointer back in
    # the middle): the recording holds every one of them however slow the
    # machine.
    for _ in range(3):
        game.hold_until("Right", played_on(game), 30, "play to go on with Right held")
        game.tap("space")
    game.hold_until("w", played_on(game), 30, "play to go on with W held")
    pointer_moves(game, -30, 5)
    game.tap("a", "space")
    pause(game)
    game.tap("Down", "Down", "Return")  # Options: Sensitivity up two steps, back, Continue
    wait_screen(game, OPTIONS, "the options screen")
    game.tap("Down", "Down")
    wait_screen(game, with_focus(OPTIONS, ROW_SENSITIVITY), "Sensitivity focused")
    game.tap("Right", "Right", "Escape")  # the sliders store their settings as the screen closes
    wait_screen(game, MAIN_SAVED, "the pause menu after options")
    expect(game.setting("Sensitivity") == "5", "Sensitivity not changed: %r" % game.settings())
    game.tap("Return")
    wait_playing(game)
    pointer_moves(game, 25, 5)
    game.xdo("keydown", "Left")
    try:
        game.hold_until("s", played_on(game), 30, "play to go on with Left and S held")
    finally:
        game.xdo("keyup", "Left")
    game.tap("space")
    pause(game)
    game.tap("Down", "Down", "Down", "Down", "Return")  # Quit
    expect_clean_exit(game)
    recorded = logged(game, r"Demo recorded to run\.demo: " + SUMMARY + "$", "the recording's end")
    outcome, ticks, digest = recorded.groups()
    expect(outcome == "quit" and int(ticks) > 100, "recorded %s after %s ticks" % (outcome, ticks))
    settings = game.settings()

    game.relaunch("--playdemo", "run.demo")
    expect_clean_exit(game, 120)
    played = logged(game, r"Demo played run\.demo: " + SUMMARY + "; recorded (.*) \\((\w+)\\)$", "the playback's end")
    expect(played.groups()[:3] == (outcome, ticks, digest) and played.group(5) == "match",
           "--playdemo ended %r, the recording %r" % (played.groups(), (outcome, ticks, digest)))

    game.relaunch("--timedemo", "run.demo")
    expect_clean_exit(game, 120)
    rate = re.search(r"^(\d+) frames, ([\d.]+) seconds, ([\d.]+) fps$", game.read("game.log"), re.M)
    expect(rate and rate.group(1) == ticks, "--timedemo printed %r for %s ticks" % (game.read("game.log"), ticks))
    logged(game, r"^\(\S+:\d+\) " + re.escape(rate.group(0)) + "$", "the frame rate line")
    timed = logged(game, r"Demo played run\.demo: " + SUMMARY, "the timed playback's end")
    expect(timed.groups() == (outcome, ticks, digest), "--timedemo ended %r" % (timed.groups(),))

    status, said = demoverify(ctx, game, "run.demo")
    expect(status == 0 and said.endswith("quit after %s ticks, digest ok\n" % ticks), "demoverify: %r" % said)
    expect(game.settings() == settings, "playback changed virus.cfg: %r, was %r" % (game.settings(), settings))


# ---------------------------------------------------------------- frames between ticks

# A straight way south, long enough for a walk of 250 ticks (25 tiles) from
# the start, which looks along it; the portal is walled in at its far end.
CORRIDOR = ["#####", "#.@.#"] + ["#...#"] * 30 + ["#####", "#.#P#", "#####"]

FRAME = re.compile(r"^\(\S+:\d+\) Frame at ([\d.]+) s: camera ([-\d.]+) ([-\d.]+) ([-\d.]+), blend ([\d.]+)$", re.M)
PLAYBACK = re.compile(r"Playback: (\d+) ticks, (\d+) frames, ([\d.]+) seconds")


def demorecord(ctx, folder, script, out, *options):
    """Records a demo headless from a script of inputs, in the game's folder
    and with its manifest."""
    if not ctx.demoverify:
        raise Failure("the demo cases need --demoverify")
    tool = os.path.join(os.path.dirname(ctx.demoverify), "demorecord")
    with open(os.path.join(folder, "script.txt"), "w") as f:
        f.write(script)
    result = subprocess.run([tool] + list(options) + ["script.txt", out], cwd=folder, capture_output=True, text=True,
                            timeout=120)
    expect(result.returncode == 0, "demorecord: %s" % (result.stdout + result.stderr))


def frames_of(game):
    """Each frame's time, camera (x, y, heading) and blend, from debug.txt."""
    return [tuple(float(v) for v in m) for m in FRAME.findall(game.read("debug.txt") or "")]


def played_demo(ctx, sections, demo, maps=None, prepare=None):
    """Plays a demo back at normal speed with these [display] choices and
    frames logged; the game once it has ended, having said the playback
    matched the recording."""
    display = dict(sections, LogFrames=1)
    game = Game(ctx.game, ctx.data, ctx.helper, keep_on_failure=ctx.keep, maps=maps, sections={"display": display},
                args=["--playdemo", demo])
    ctx.games.append(game)
    if prepare:
        prepare(game)
    game.start()
    expect_clean_exit(game, 180)
    logged(game, r"Demo played \S+: " + SUMMARY + r"; recorded .* \(match\)$", "the playback's match")
    return game


def even_frames_case(rate):
    """A walk at constant speed played back with frames between ticks at a
    stand-in rate (Xvfb has no refresh): the frames drawn a second are the
    rate within 1 %, and the camera's step from frame to frame is within
    10 % of its mean. Without the choice the same walk shows one frame per
    tick, each a whole step on."""
    def trial(ctx):
        prepare = lambda game: demorecord(ctx, game.dir, "250 up\n", "walk.demo", "--manifest", "data/level.txt")
        steps = {}
        for between in (1, 0):
            game = played_demo(ctx, {"Interpolation": between, "FrameRate": rate}, "walk.demo", [CORRIDOR], prepare)
            frames = frames_of(game)
            ticks, drawn, seconds = PLAYBACK.search(game.read("debug.txt")).groups()
            expect(len(frames) == int(drawn), "%d frames logged, %s drawn" % (len(frames), drawn))
            ys = [f[2] for f in frames]
            expect(all(f[1] == frames[0][1] and f[3] == frames[0][3] for f in frames),
                   "the walk strayed from its line or turned")
            # The walk's frames: from the first that moved on to the last
            # before it stopped, the ends left out.
            moving = [i for i in range(1, len(ys)) if ys[i] != ys[i - 1]]
            expect(len(moving) > 100, "only %d frames moved" % len(moving))
            walk = frames[moving[0] + 2:moving[-1] - 2]
            steps[between] = [(b[2] - a[2], b[0] - a[0]) for a, b in zip(walk, walk[1:])]
            if between:
                per_second = int(drawn) / float(seconds)
                print("frames between ticks: %s ticks, %s frames, %s s" % (ticks, drawn, seconds))
                expect(abs(per_second - rate) <= 0.01 * rate,
                       "%s frames in %s s: %.2f a second at a rate of %d" % (drawn, seconds, per_second, rate))
            else:
                expect(abs(int(drawn) - int(ticks)) <= 2, "%s frames for %s ticks, one a tick" % (drawn, ticks))
        # Each frame is placed by its own time: the camera goes on at the
        # walk's speed from frame to frame, however late a frame came.
        speed = 0.1 * 62.5
        speeds = [step / seconds for step, seconds in steps[1]]
        expect(all(abs(v - speed) <= 0.1 * speed for v in speeds),
               "the camera went %.3f to %.3f tiles a second, walking %.3f" % (min(speeds), max(speeds), speed))
        # A frame the machine drew late makes a longer step, and the next
        # a shorter one; the steps are measured over the frames that came
        # on time. How many do is the machine's: on an idle one all of
        # them, under a full test run beside other work about 95 %.
        every = [step for step, _ in steps[1]]
        on_time = [step for step, seconds in steps[1] if abs(seconds * rate - 1) <= 0.1]
        mean = statistics.mean(on_time)
        worst = max(abs(step - mean) for step in on_time)
        print("%d a second: %.2f frames a second; %d steps of %.5f tiles on average, the farthest %.1f %% off; "
              "%d of %d frames on time, over all the farthest %.1f %% off"
              % (rate, per_second, len(on_time), mean, 100 * worst / mean, len(on_time), len(every),
                 100 * max(abs(step - mean) for step in every) / mean))
        expect(len(on_time) >= 0.5 * len(every), "only %d of %d frames on time" % (len(on_time), len(every)))
        expect(abs(mean - speed / rate) < 0.005 * speed / rate, "a step of %.5f tiles at %d a second" % (mean, rate))
        expect(worst <= 0.1 * mean, "steps from %.5f to %.5f tiles, mean %.5f" % (min(on_time), max(on_time), mean))
        one_a_tick = [step for step, _ in steps[0]]
        expect(all(abs(step - 0.1) < 1e-4 for step in one_a_tick), "one frame a tick stepped %r" % sorted(set(one_a_tick)))
    trial.__name__ = "frames_between_ticks_move_evenly_at_%d" % rate
    trial.__doc__ = even_frames_case.__doc__
    case(trial)


even_frames_case(60)
even_frames_case(144)


def shipped_demos_case(between):
    """Every shipped demo played back in the game matches its recording,
    with frames between ticks and with one frame per tick."""
    def trial(ctx):
        root = os.path.join(os.path.dirname(os.path.abspath(ctx.data)), "demos")
        demos = sorted(glob.glob(os.path.join(root, "*.demo")))
        expect(demos, "no demos in %s" % root)
        for demo in demos:
            game = played_demo(ctx, {"Interpolation": between, "FrameRate": 144}, demo)
            ctx.games.remove(game)
            game.stop()
    trial.__name__ = "shipped_demos_match_%s" % ("with_frames_between_ticks" if between else "one_frame_per_tick")
    trial.__doc__ = shipped_demos_case.__doc__
    case(trial)


shipped_demos_case(1)
shipped_demos_case(0)


@case
def demo_recorded_with_frames_between_ticks(ctx):
    """A run recorded through the window with frames between ticks plays
    back to the same world with them and without, and in demoverify; the
    keys held turned and moved the camera in the frames drawn."""
    display = {"Interpolation": 1, "FrameRate": 144, "LogFrames": 1}
    game = start(ctx, maps=[DEMO_ROOM], sections={"display": display}, args=["--record", "run.demo"])
    play_from_menu(game)
    game.hold_until("Right", played_on(game), 30, "play to go on with Right held")
    game.hold_until("w", played_on(game), 30, "play to go on with W held")
    game.tap("space")
    pause(game)
    game.tap("Down", "Down", "Down", "Down", "Return")  # Quit
    expect_clean_exit(game)
    recorded = logged(game, r"Demo recorded to run\.demo: " + SUMMARY + "$", "the recording's end")
    frames = frames_of(game)
    expect(len({f[3] for f in frames}) > 10 and len({(f[1], f[2]) for f in frames}) > 10,
           "the frames did not turn and move: %d headings, %d places"
           % (len({f[3] for f in frames}), len({(f[1], f[2]) for f in frames})))
    status, said = demoverify(ctx, game, "run.demo")
    expect(status == 0 and said.endswith("quit after %s ticks, digest ok\n" % recorded.group(2)), "demoverify: %r" % said)
    for between in (1, 0):
        game.write_settings({}, {"display": dict(display, Interpolation=between)})
        game.relaunch("--playdemo", "run.demo")
        expect_clean_exit(game, 120)
        played = logged(game, r"Demo played run\.demo: " + SUMMARY + r"; recorded .* \((\w+)\)$", "the playback's end")
        expect(played.groups()[:3] == recorded.groups() and played.group(4) == "match",
               "--playdemo ended %r, the recording %r" % (played.groups(), recorded.groups()))


@case
def demo_survives_a_kill(ctx):
    """The recording is on disk as it goes: killed, it is an unfinished demo
    that plays back as far as it goes, and Escape stops the playback."""
    game = start(ctx, maps=[DEMO_ROOM], args=["--record", "run.demo"])
    play_from_menu(game)
    game.xdo("keydown", "Right")
    written = {}

    def ticks_on_disk():
        status, said = demoverify(ctx, game, "run.demo")
        found = re.search(r"unfinished after (\d+) ticks", said)
        written["ticks"] = int(found.group(1)) if found else 0
        return written["ticks"] >= 900
    # Long enough (15 s at normal speed) for the playback below to be
    # stopped by Escape on a loaded machine.
    wait_for(ticks_on_disk, 180, "900 ticks of the demo on disk while playing", interval=0.5)
    game.process.send_signal(signal.SIGKILL)
    game.wait_exit()
    status, said = demoverify(ctx, game, "run.demo")
    found = re.search(r"unfinished after (\d+) ticks, digest [0-9a-f]{16}, not verified", said)
    expect(status == 1 and found and int(found.group(1)) >= written["ticks"], "demoverify after the kill: %r" % said)
    ticks = found.group(1)

    game.relaunch("--timedemo", "run.demo")
    expect_clean_exit(game, 120)
    expect(re.search(r"^%s frames, " % ticks, game.read("game.log"), re.M), "--timedemo: %r" % game.read("game.log"))
    logged(game, r"Demo played run\.demo: unfinished after %s ticks, digest [0-9a-f]{16}; the recording is unfinished$"
           % ticks, "the unfinished playback")

    game.relaunch("--playdemo", "run.demo")
    game.find_window()
    # The window is up before the playback runs; under the sanitizers a key
    # pressed while it is still being set up was lost 3 times in 8 runs,
    # and held, it is never pressed again.
    wait_for(lambda: "Framerate count" in (game.read("debug.txt") or ""), 60, "the playback's first frame")
    game.hold_until("Escape", lambda: not game.running(), 60, "Escape to stop the playback")
    expect_clean_exit(game, 30)
    logged(game, r"Demo run\.demo stopped at tick \d+ of %s, digest [0-9a-f]{16}$" % ticks, "the stopped playback")


def quit_from_pause_menu(game):
    """Escape in play, then Quit: the game ends cleanly."""
    game.tap("Escape")
    wait_screen(game, MAIN_SAVED, "the pause menu")
    for _ in range(4):
        game.tap("Down")
    wait_screen(game, with_focus(MAIN_SAVED, ROW_QUIT), "Quit focused")
    game.tap("Return")
    expect_clean_exit(game)


# A screen of today's monitors, wider than 4:3: the picture is 1440x1080
# with 240 black columns each side.
WIDE_SCREEN = (1920, 1080)
WIDE_PICTURE = (240, 0, 1680, 1080)


def is_black(r, g, b):
    return r == 0 and g == 0 and b == 0


def difference(a, b):
    """Mean absolute difference per channel, and the share of pixels with a
    channel more than 64 apart."""
    total = far = 0
    for i in range(0, len(a.rgb), 3):
        d = [abs(a.rgb[i + c] - b.rgb[i + c]) for c in range(3)]
        total += sum(d)
        far += max(d) > 64
    pixels = len(a.rgb) // 3
    return total / (3 * pixels), far / pixels


# The language screen fullscreen, averaged down, against today's window:
# text and fog drawn at another size differ a little at every edge.
SCALED_MEAN_LIMIT = 4.0
SCALED_FAR_LIMIT = 0.01


@case
def fullscreen_fills_a_wide_screen(ctx):
    """--fullscreen: a window as big as the desktop, the 4:3 picture in the
    middle of it with black bars, the same screen as today's window shows,
    and the choice remembered."""
    game = start(ctx, screen=WIDE_SCREEN, args=["--fullscreen"])
    wait_for(lambda: game.window_geometry() == (0, 0) + WIDE_SCREEN, 30, "the window to cover the screen")

    def language_shown():
        if not game.running():
            raise Failure("the game ended; messages %r\n%s" % (game.messages(), game.tail_log()))
        image = game.screenshot(1, WIDE_SCREEN)
        small = image.resampled(WIDE_PICTURE, 800, 600)
        return (image, small) if menu_rows(small, LANGUAGE) == LANGUAGE else None
    full, scaled = wait_for(language_shown, 60, "the language screen in the picture", interval=0.5)
    bars = full.count((0, 0, 240, 1080), lambda r, g, b: not is_black(r, g, b)) + \
        full.count((1680, 0, 1920, 1080), lambda r, g, b: not is_black(r, g, b))
    expect(bars == 0, "%d pixels of the bars are not black" % bars)
    expect(full.count(WIDE_PICTURE, lambda r, g, b: not is_black(r, g, b)) > 10000, "the picture is empty")
    save_shot(ctx, game, "fullscreen", scaled)
    expect(game.settings("display").get("fullscreen") == "1", "not remembered: %r" % game.settings("display"))
    game.tap("Escape")
    expect_clean_exit(game)

    # Today's window, the same screen.
    game = start(ctx)
    today = wait_screen(game, LANGUAGE, "the language screen in today's window", step=1)
    mean, far = difference(scaled, today)
    print("fullscreen averaged down against today's window: mean difference %.2f of 255, %.2f %% of pixels "
          "more than 64 apart" % (mean, 100 * far))
    expect(mean < SCALED_MEAN_LIMIT and far < SCALED_FAR_LIMIT,
           "the picture differs: mean %.2f (limit %.1f), %.3f far (limit %.2f)"
           % (mean, SCALED_MEAN_LIMIT, far, SCALED_FAR_LIMIT))
    game.tap("Escape")
    expect_clean_exit(game)


# A room seen from the middle of one side, the portal behind the player:
# walls, floor and pillars across the view, nothing moving.
WIDE_ROOM = ["###########",
             "#....P....#",
             "#....@....#",
             "#.........#",
             "#.........#",
             "#..#...#..#",
             "#.........#",
             "###########"]
# The world drawn across a wide window against the 4:3 picture of the same
# pose: the same frustum, the edges of faces and texels rounded a little
# differently where a vertex position differs by a fraction of a pixel.
WIDE_MEAN_LIMIT = 4.0
WIDE_FAR_LIMIT = 0.01


def picture_box(size):
    """The 4:3 picture's pixels in a window of size, as the game centres it."""
    w, h = size
    if w * 3 > h * 4:
        pw, ph = h * 4 // 3, h
    else:
        pw, ph = w, w * 3 // 4
    x, y = (w - pw) // 2, (h - ph) // 2
    # GL counts rows from the bottom, the screenshot from the top.
    return (x, h - y - ph, x + pw, h - y)


def play_fullscreen(ctx, size, *args):
    """The first map played fullscreen on a screen of size; the screen once
    the picture shows play."""
    game = start(ctx, screen=size, maps=[WIDE_ROOM], args=["--fullscreen"] + list(args))
    wait_for(lambda: game.window_geometry() == (0, 0) + size, 30, "the window to cover the screen")
    box = picture_box(size)

    def shows(layout, check=None):
        def test():
            if not game.running():
                raise Failure("the game ended; messages %r\n%s" % (game.messages(), game.tail_log()))
            image = game.screenshot(1, size)
            small = image.resampled(box, 800, 600)
            return image if (check(small) if check else menu_rows(small, layout) == layout) else None
        return test
    wait_for(shows(LANGUAGE), 60, "the language screen", interval=0.5)
    game.tap("Return")
    wait_for(shows(MAIN_FRESH), 60, "the main menu", interval=0.5)
    game.tap("Return")
    image = wait_for(shows(None, playing), 60, "the map drawn", interval=0.5)
    return game, image


@case
def widescreen_shows_the_world_across_the_screen(ctx):
    """--widescreen, fullscreen on wide screens: the world covers every
    column, and where the 4:3 picture would be it is that picture, display
    included, with the view as high as ever; the choice is remembered."""
    for size in ((1920, 1080), (1280, 800), (2560, 1080)):
        game, wide = play_fullscreen(ctx, size, "--widescreen")
        save_shot(ctx, game, "widescreen-%dx%d" % size, wide)
        expect(game.settings("display").get("widescreen") == "1", "not remembered: %r" % game.settings("display"))
        blank = wide.blank_columns(lambda r, g, b: not is_black(r, g, b))
        expect(not blank, "%dx%d: %d columns show nothing, from %r" % (size + (len(blank), blank[:5])))
        quit_from_pause_menu_in(game, size)

        game, narrow = play_fullscreen(ctx, size, "--no-widescreen")
        box = picture_box(size)
        bars = narrow.count((0, 0, box[0], size[1]), lambda r, g, b: not is_black(r, g, b))
        expect(bars == 0, "%dx%d without widescreen: %d pixels of the bars are not black" % (size + (bars,)))
        mean, far = difference(wide.cropped(box), narrow.cropped(box))
        print("%dx%d widescreen, the picture's %d columns against the 4:3 picture: mean difference %.2f of 255, "
              "%.3f %% of pixels more than 64 apart" % (size + (box[2] - box[0], mean, 100 * far)))
        expect(mean < WIDE_MEAN_LIMIT and far < WIDE_FAR_LIMIT,
               "%dx%d: the picture differs: mean %.2f (limit %.1f), %.4f far (limit %.2f)"
               % (size + (mean, WIDE_MEAN_LIMIT, far, WIDE_FAR_LIMIT)))
        quit_from_pause_menu_in(game, size)


@case
def display_screen_turns_widescreen_and_frames_between_ticks_on(ctx):
    """The pause menu's Options lead to the Display screen, whose choices
    play takes up as it goes on: the world across every column of a wide
    screen, frames between ticks; both are remembered."""
    size = (1920, 1080)
    game, narrow = play_fullscreen(ctx, size)
    box = picture_box(size)
    bars = narrow.count((0, 0, box[0], size[1]), lambda r, g, b: not is_black(r, g, b))
    expect(bars == 0, "without widescreen %d pixels of the bars are not black" % bars)
    expect("Frames between ticks" not in game.read("debug.txt"), "frames between ticks without the choice")

    def shows(layout, what):
        wait_for(lambda: menu_rows(game.screenshot(1, size).resampled(box, 800, 600), layout) == layout, 60, what,
                 interval=0.5)
    game.tap("Escape")
    shows(MAIN_SAVED, "the pause menu")
    game.tap("Down", "Down", "Return")
    shows(OPTIONS, "the options screen")
    game.tap("Down", "Down", "Down", "Down", "Down", "Return")
    shows(DISPLAY, "the display screen")
    game.tap("Right", "Down", "Right")
    shows(with_focus(DISPLAY, -0.2), "Frames focused")
    game.tap("Escape")
    shows(OPTIONS, "the options screen after display")
    display = game.settings("display")
    expect(display.get("widescreen") == "1" and display.get("interpolation") == "1", "not remembered: %r" % display)
    game.tap("Escape")
    shows(MAIN_SAVED, "the pause menu after options")
    game.tap("Return")

    def across():
        image = game.screenshot(1, size)
        return image if not image.blank_columns(lambda r, g, b: not is_black(r, g, b)) else None
    wide = wait_for(across, 60, "the world across the screen", interval=0.5)
    expect(playing(wide.resampled(box, 800, 600)), "not play across the screen")
    expect("Frames between ticks" in game.read("debug.txt"), "no frames between ticks after the choice")
    quit_from_pause_menu_in(game, size)


def quit_from_pause_menu_in(game, size):
    """Escape in play, then Quit, in a fullscreen window."""
    box = picture_box(size)
    game.tap("Escape")
    wait_for(lambda: menu_rows(game.screenshot(1, size).resampled(box, 800, 600), MAIN_SAVED) == MAIN_SAVED,
             60, "the pause menu", interval=0.5)
    for _ in range(4):
        game.tap("Down")
    wait_for(lambda: menu_rows(game.screenshot(1, size).resampled(box, 800, 600), MAIN_SAVED) ==
             with_focus(MAIN_SAVED, ROW_QUIT), 60, "Quit focused", interval=0.5)
    game.tap("Return")
    expect_clean_exit(game)


@case
def alt_enter_switches_and_leaves_the_world_alone(ctx):
    """Alt+Enter in play makes the window fullscreen and back, remembered;
    a demo recorded across both switches replays to its recorded end, so
    the world went on as if nothing had happened."""
    game = start(ctx, screen=(1280, 1024), maps=[WALK_DOWN, WALK_UP], args=["--record", "run.demo"])
    play_from_menu(game)
    game.xdo("keydown", "Right")
    wait_for(played_on(game), 30, "play to go on with Right held")

    def switch(size, fullscreen, what):
        game.xdo("keydown", "Alt_L")
        game.xdo("keydown", "Return")
        try:
            wait_for(lambda: game.window_geometry()[2:] == size, 30, what)
            # The window changes first, the settings file right after.
            wait_for(lambda: game.settings("display").get("fullscreen") == fullscreen, 10, what + ", remembered")
        finally:
            game.xdo("keyup", "Return")
            game.xdo("keyup", "Alt_L")
    switch((1280, 1024), "1", "the window to fill the screen")
    wait_for(played_on(game), 30, "play to go on fullscreen")
    switch((800, 600), "0", "the window to come back")
    wait_for(played_on(game), 30, "play to go on in the window")
    game.xdo("keyup", "Right")
    quit_from_pause_menu(game)
    status, said = demoverify(ctx, game, "run.demo")
    expect(status == 0 and said.endswith("digest ok\n") and " quit after " in said, "demoverify: %r" % said)


@case
def leaving_the_window_pauses_play(ctx):
    """Another window taking the focus during play opens the pause menu: the
    recording's ticks stop while the player is away."""
    game = start(ctx, maps=[WALK_DOWN], args=["--record", "run.demo"])
    play_from_menu(game)

    def ticks_on_disk():
        status, said = demoverify(ctx, game, "run.demo")
        found = re.search(r"unfinished after (\d+) ticks", said)
        return int(found.group(1)) if found else -1
    # Right held from before the focus goes until after: play on until the
    # recording on disk has ticks in it.
    game.xdo("keydown", "Right")
    wait_for(lambda: ticks_on_disk() > 30, 60, "ticks of the recording on disk")
    decoy, decoy_window = game.decoy(850, 650)
    wait_for(lambda: game.xdo("getwindowfocus") == decoy_window, 10, "the focus on the other window")
    game.xdo("keyup", "Right")
    wait_screen(game, MAIN_SAVED, "the pause menu while away")
    before = ticks_on_disk()
    # Not a wait for anything: how long nothing may happen. 120 ticks and
    # more were the world going on; a slower machine makes it fewer, never
    # a false failure.
    time.sleep(2.0)
    after = ticks_on_disk()
    expect(before > 30 and after == before, "ticks on disk while away: %d, then %d" % (before, after))

    game.focus()
    game.tap("Return")  # Continue
    wait_playing(game)
    quit_from_pause_menu(game)
    status, said = demoverify(ctx, game, "run.demo")
    expect(status == 0 and said.endswith("digest ok\n"), "demoverify: %r" % said)


# ---------------------------------------------------------------- the pointer across pauses and window changes

# Each pixel across turns (TURN_SENSITIVITY + 1) / 11 degrees.
TURN_SENSITIVITY = 5
PAUSED_PIXELS = 100


def pointer_grab(ctx, game):
    """"held" while some program (the game) holds the pointer, else "free"."""
    said = subprocess.run([ctx.helper, "grab"], env=game.env, capture_output=True, text=True, timeout=30)
    expect(said.returncode == 0, "the grab probe failed: %s" % said.stderr.strip())
    return said.stdout.strip()


def expect_pointer_free(ctx, game, where):
    expect(pointer_grab(ctx, game) == "free", "the pointer is held %s" % where)


def wait_pointer_held(ctx, game, where):
    wait_for(lambda: pointer_grab(ctx, game) == "held", 30, "the game to hold the pointer " + where)


def move_pointer(ctx, game, pixels, moves=10):
    """Moves the pointer across in even steps, one per tick; how far it went."""
    moved = subprocess.run([ctx.helper, "move", str(pixels // moves), str(moves), str(MOUSE_MOVE_MS)], env=game.env,
                           capture_output=True, text=True, timeout=60)
    expect(moved.returncode == 0, "the pointer could not be moved: %s" % moved.stderr.strip())
    return int(moved.stdout)


def expect_turn(game, before, pixels, what):
    """The heading settles at `pixels` of turn from `before`; returns it."""
    after = settled_heading(game, len(headings(game)))
    wanted = (TURN_SENSITIVITY + 1) * pixels / 11
    expect(abs((after - before) - wanted) < 0.01,
           "%s: the heading went from %s to %s, a turn of %.2f degrees where %.2f were made"
           % (what, before, after, after - before, wanted))
    return after


def picture(game, scale):
    """The window's picture at `scale`, sampled to be read in the picture's
    own 800x600 pixels, every other one."""
    image = game.screenshot(2 * scale, (800 * scale, 600 * scale))
    image.step = 2
    return image


def wait_rows(game, scale, layout, what):
    def matches():
        if not game.running():
            raise Failure("the game ended while waiting for %s\n%s" % (what, game.tail_log()))
        return menu_rows(picture(game, scale), layout) == layout
    wait_for(matches, 60, what, interval=0.2)


def leave_by_escape(game):
    pause(game)
    return lambda: None


def leave_for_another_window(game):
    decoy, decoy_window = game.decoy(850, 650)
    wait_for(lambda: game.xdo("getwindowfocus") == decoy_window, 10, "the focus on the other window")
    wait_screen(game, MAIN_SAVED, "the pause menu while away")
    return game.focus


def paused_pointer_case(name, leave):
    """Motion made while the game is paused (by Escape, or by another window
    taking the focus with the default PauseWhenLeft) is no turn after
    Continue, and the mouse turns as before from then on. The pointer is the
    game's in play only."""
    def run(ctx):
        game = start(ctx, maps=[OPEN_FLOOR], settings={"Sensitivity": TURN_SENSITIVITY})
        play_from_menu(game)
        wait_pointer_held(ctx, game, "in play")
        heading = settled_heading(game, len(headings(game)))
        come_back = leave(game)
        expect_pointer_free(ctx, game, "in the pause menu")
        moved = move_pointer(ctx, game, PAUSED_PIXELS)
        come_back()
        game.tap("Return")  # Continue
        wait_playing(game)
        heading = expect_turn(game, heading, 0, "%d px moved while paused" % moved)
        wait_pointer_held(ctx, game, "back in play")
        expect_turn(game, heading, move_pointer(ctx, game, PAUSED_PIXELS), "a move after Continue")
        quit_from_pause_menu(game)
        expect_pointer_free(ctx, game, "after the game ended")
    CASES[name] = run


paused_pointer_case("pointer_moved_while_paused_by_escape_is_no_turn", leave_by_escape)
paused_pointer_case("pointer_moved_while_away_is_no_turn", leave_for_another_window)

@case
def a_message_box_gets_the_pointer(ctx):
    """The congratulation box that ends the game opens with the pointer free,
    so that the player can reach its button."""
    game = Game(ctx.game, ctx.data, ctx.helper, keep_on_failure=ctx.keep, maps=[WALK_DOWN])
    ctx.games.append(game)
    # The message box asks, as it opens, whether anybody holds the pointer.
    recorder = game.path("bin/xmessage")
    with open(recorder) as f:
        script = f.read()
    with open(recorder, "w") as f:
        f.write(script.replace("#!/bin/sh\n", "#!/bin/sh\n%s grab >> %s\n" % (ctx.helper, game.path("grabs.txt")), 1))
    game.start()
    game.find_window()
    play_from_menu(game)
    wait_pointer_held(ctx, game, "in play")
    game.hold_until("w", lambda: not game.running(), 30, "W to walk to the portal")
    expect(game.wait_exit() == 0 and game.messages() == [CONGRATULATIONS], "not the end of the game: %r"
           % game.messages())
    expect(game.read("grabs.txt") == "free\n", "the pointer with the box open: %r" % game.read("grabs.txt"))


# Moves faster than the game re-centres the pointer, so that the window's
# edge stops it (pixels per move, moves, milliseconds apart): a flick of
# 800 px in 20 ms, and one move of 500 px from the centre.
FLICKS = ((40, 20, 1), (500, 1, 1))


@case
def a_flick_turns_as_far_as_it_is_moved(ctx):
    """A move that runs past the window's edge within one tick turns as far as
    the mouse went: the pointer held in the window stops there, and the
    devices' own motion makes up the rest."""
    game = start(ctx, maps=[OPEN_FLOOR], settings={"Sensitivity": TURN_SENSITIVITY})
    play_from_menu(game)
    wait_pointer_held(ctx, game, "in play")
    heading = settled_heading(game, len(headings(game)))
    for pixels, moves, ms in FLICKS:
        moved = subprocess.run([ctx.helper, "move", str(pixels), str(moves), str(ms)], env=game.env,
                               capture_output=True, text=True, timeout=60)
        expect(moved.returncode == 0, "the pointer could not be moved: %s" % moved.stderr.strip())
        after = settled_heading(game, len(headings(game)))
        wanted = (TURN_SENSITIVITY + 1) * int(moved.stdout) / 11
        print("%d x %d px, %d ms apart: turned %.2f degrees of %.2f" % (moves, pixels, ms, after - heading, wanted))
        expect(abs((after - heading) - wanted) <= 0.02 * wanted,
               "%d x %d px turned %.2f degrees, not %.2f" % (moves, pixels, after - heading, wanted))
        heading = after


# Taller than the window at scale 2: every window and the fullscreen one
# has a centre of its own.
TOGGLE_SCREEN = (1920, 1280)


def toggle_display(game, size, fullscreen, what):
    """Alt+Enter, held until the window has its new size and the choice is
    saved, then let go."""
    game.xdo("keydown", "Alt_L")
    game.xdo("keydown", "Return")
    try:
        wait_for(lambda: game.window_geometry()[2:] == size, 30, what)
        wait_for(lambda: game.settings("display").get("fullscreen") == fullscreen, 10, what + ", remembered")
    finally:
        game.xdo("keyup", "Return")
        game.xdo("keyup", "Alt_L")


def alt_enter_in_play_case(scale):
    """Alt+Enter to fullscreen and back in play leaves the heading alone (where
    the pointer is in the changed window is no turn), and the mouse turns as
    before afterwards."""
    def run(ctx):
        game = start(ctx, screen=TOGGLE_SCREEN, maps=[OPEN_FLOOR], settings={"Sensitivity": TURN_SENSITIVITY},
                     args=["--scale", str(scale)])
        window = (800 * scale, 600 * scale)
        wait_for(lambda: game.window_geometry()[2:] == window, 30, "the window at scale %d" % scale)
        wait_rows(game, scale, LANGUAGE, "the language screen")
        game.tap("Return")
        wait_rows(game, scale, MAIN_FRESH, "the main menu")
        game.tap("Return")
        wait_for(lambda: framerate_lines(game) and playing(picture(game, scale)), 60, "the map to be drawn")
        wait_pointer_held(ctx, game, "in play")
        heading = settled_heading(game, len(headings(game)))
        toggle_display(game, TOGGLE_SCREEN, "1", "the window to fill the screen")
        heading = expect_turn(game, heading, 0, "Alt+Enter to fullscreen")
        toggle_display(game, window, "0", "the window to come back")
        heading = expect_turn(game, heading, 0, "Alt+Enter back to the window")
        wait_pointer_held(ctx, game, "after Alt+Enter")
        expect_turn(game, heading, move_pointer(ctx, game, PAUSED_PIXELS), "a move after Alt+Enter")
    return run


for _scale in (1, 2):
    CASES["alt_enter_in_play_at_scale_%d_is_no_turn" % _scale] = alt_enter_in_play_case(_scale)


@case
def alt_enter_twice_on_the_main_menu(ctx):
    """Each Alt+Enter on the main menu toggles, the second as the first; the
    menus leave the pointer to the desktop, and so does the game's end."""
    game = start(ctx, screen=(1280, 1024))
    wait_screen(game, LANGUAGE, "the language screen")
    expect_pointer_free(ctx, game, "on the language screen")
    game.tap("Return")
    wait_screen(game, MAIN_FRESH, "the main menu")
    expect_pointer_free(ctx, game, "on the main menu")
    toggle_display(game, (1280, 1024), "1", "the first Alt+Enter to fill the screen")
    toggle_display(game, (800, 600), "0", "the second Alt+Enter to bring the window back")
    wait_screen(game, MAIN_FRESH, "the main menu in the window again")
    expect_pointer_free(ctx, game, "on the main menu after Alt+Enter")
    game.tap("Escape")
    expect_clean_exit(game)
    expect_pointer_free(ctx, game, "after the game ended")


@case
def command_line_of_the_game(ctx):
    """--help and refusals answer at once, without a window."""
    for args, status, stream, start in ((["--help"], 0, "stdout", "Usage: virus [OPTION]"),
                                        (["--bogus"], 2, "stderr", "virus: unknown option '--bogus'"),
                                        (["--record"], 2, "stderr", "virus: --record needs a FILE")):
        result = subprocess.run([ctx.game] + args, capture_output=True, text=True, timeout=60,
                                env=dict(os.environ, DISPLAY=""))
        said = getattr(result, stream)
        expect(result.returncode == status and said.startswith(start) and "--timedemo FILE" in said,
               "%r: status %d, %s %r" % (args, result.returncode, stream, said))


START_FAILURE = "Failed to initialize basic features of allegro / allegrogl"


def unused_display():
    """A display name no X server here answers to."""
    number = 4242
    while os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number):
        number += 1
    return ":%d" % number


@case
def no_display_says_so_on_standard_error(ctx):
    """With no X display to open, none named or one that is not there, the
    start-up failure goes to standard error (there is no message box to show
    it in) with the reason on the next line, as debug.txt has it, and the
    game ends with status 0, not with a signal."""
    for display in (None, unused_display()):
        game = Game(ctx.game, ctx.data, ctx.helper, keep_on_failure=ctx.keep)
        ctx.games.append(game)
        env = dict(os.environ, PATH=game.path("bin") + os.pathsep + os.environ.get("PATH", ""))
        env.pop("DISPLAY", None)
        if display:
            env["DISPLAY"] = display
        what = "DISPLAY=%s" % display if display else "no DISPLAY"
        result = subprocess.run([ctx.game], cwd=game.dir, env=env, capture_output=True, text=True, timeout=60)
        expect(result.returncode == 0, "%s: exit status %d (below 0: killed by that signal)\n%s"
               % (what, result.returncode, result.stderr))
        lines = result.stderr.splitlines()
        expect(START_FAILURE in lines[:-1],
               "%s: standard error %r, standard output %r" % (what, result.stderr, result.stdout))
        reason = lines[lines.index(START_FAILURE) + 1]
        named = "DISPLAY is \"%s\"" % display if display else "DISPLAY is not set"
        expect(reason.startswith("Allegro could not start: ") and named in reason,
               "%s: the line after the sentence is %r, not the reason naming %s" % (what, reason, named))
        expect(not game.messages(), "%s: a message box was tried: %r" % (what, game.messages()))
        logged(game, r"^\(\S+:\d+\) " + re.escape(reason) + "$", "%s: the same reason" % what)


@case
def installed_game_keeps_its_files_in_xdg_folders(ctx):
    """The game as installed (the suite's staging folder), started from an
    empty folder with HOME and the XDG folders in a scratch folder: it plays
    with the data beside the program, and keeps virus.cfg and debug.txt in
    the XDG folders, made for the player alone; nothing is left in the
    working folder, the home folder or the data's folder."""
    if not ctx.installed:
        raise Failure("this case needs --installed")
    game = Game(ctx.installed, None, ctx.helper, keep_on_failure=ctx.keep).installed()
    ctx.games.append(game)
    game.start()
    game.find_window()
    choose_english(game)
    wait_screen(game, MAIN_FRESH, "the main menu")
    game.tap("Down", "Return")  # Options; leaving them writes the settings
    wait_screen(game, OPTIONS, "the options screen")
    game.tap("Escape")
    wait_screen(game, MAIN_FRESH, "the main menu after options")
    game.tap("Return")
    wait_playing(game)
    quit_from_pause_menu(game)

    expect(sorted(game.settings()) == ["music", "sensitivity", "sound"],
           "virus.cfg in the XDG config folder holds %r" % game.settings())
    root = os.path.realpath(os.path.join(os.path.dirname(ctx.installed), "..", "share", "games", "virus"))
    found = logged(game, r"^\(\S+:\d+\) Data from (.*), settings in (.*)$", "where the data and the settings are")
    expect(os.path.realpath(found.group(1)) == root and found.group(2) == game.path("virus.cfg"),
           "data from %s, settings in %s" % found.groups())
    for folder in ("xdg/config/virus", "xdg/state/virus"):
        mode = os.stat(game.path(folder)).st_mode & 0o777
        expect(mode == 0o700, "%s has mode %o, not 700" % (folder, mode))
    for folder, allowed in (("work", []), ("home", []), (root, ["data", "demos"])):
        left = sorted(os.listdir(game.path(folder)))
        expect(left == allowed, "the game left %r in %s" % (left, folder))


@case
def map_option_plays_a_users_map_to_its_portal(ctx):
    """The installed game with --map on a map of the user's own, in a folder of
    theirs, with "Level" saved at 1: play starts at once (no language
    question, no menu), the portal ends the game with its one-line result,
    and "Level" is still 1. Then a map that is not an image is refused
    before any window opens, with the checker's line and status 2."""
    if not ctx.installed:
        raise Failure("this case needs --installed")
    game = Game(ctx.installed, None, ctx.helper, keep_on_failure=ctx.keep, args=["--map", "mine.bmp"]).installed()
    ctx.games.append(game)
    write_map(game.path("work/mine.bmp"), WALK_DOWN)
    os.makedirs(os.path.dirname(game.path("virus.cfg")))
    game.write_settings({"Level": 1})
    game.start()
    game.find_window()
    wait_playing(game)
    game.hold_until("w", lambda: not game.running(), 30, "the end of the game at the portal")
    expect_clean_exit(game)
    result = re.findall(r"^mine\.bmp: portal reached after (\d+) ticks \((\d+\.\d\d) s\)$", game.read("game.log"),
                        re.M)
    expect(len(result) == 1, "not one result line:\n" + game.tail_log())
    ticks, seconds = int(result[0][0]), float(result[0][1])
    expect(ticks > 0 and abs(seconds - ticks * 0.016) < 0.01, "ticks %d, time %.2f s" % (ticks, seconds))
    expect(game.setting("Level") == "1", "Level changed: %r" % game.settings())

    with open(game.path("work/broken.bmp"), "wb") as f:
        f.write(b"BM not an image")
    log_before = game.read("debug.txt")
    game.relaunch("--map", "broken.bmp")
    status = game.wait_exit(30)
    log = game.read("game.log")
    expect(status == 2, "exit status %d for a broken map\n%s" % (status, log))
    expect(re.search(r"^broken\.bmp: error: ", log, re.M), "no checker line for the broken map:\n" + log)
    # Every start empties debug.txt: refused before start-up, it is the played run's.
    expect(log_before and game.read("debug.txt") == log_before, "the game started up for the broken map")


# ---------------------------------------------------------------- level packs

# The start menu with a pack installed: Play, Levels, Options, Help, Quit in
# the rows of a fresh start; after a saved level Levels comes below Restart
# and the rows below it close up.
MAIN_FRESH_LEVELS = {0.5: "shown", 0.0: "focused", -0.2: "shown", -0.4: "shown", -0.6: "shown", -0.8: "shown"}
MAIN_SAVED_LEVELS = {0.5: "shown", 0.0: "focused", -0.2: "shown", -0.4: "shown", -0.55: "shown", -0.7: "shown",
                     -0.85: "shown"}
ROW_LEVELS_FRESH, ROW_LEVELS_SAVED = -0.2, -0.4
# The Levels screen: its caption, a row per collection from 0.55 down, Back.
LEVEL_ROWS = [0.55, 0.4, 0.25, 0.1, -0.05, -0.2, -0.35]


def levels_screen(count, focus=0):
    rows = dict([(0.8, "shown")] + [(y, "shown") for y in LEVEL_ROWS[:count]] + [(-0.8, "shown")])
    rows[LEVEL_ROWS[focus]] = "focused"
    return rows


# A notice: its first line at 0.6, OK focused at -0.8.
NOTICE = {0.6: "shown", -0.8: "focused"}


def install_pack(game, name, maps, names=None, base="xdg/data/virus/levels"):
    """A pack of the shipped textures (named as the campaign names them) and
    maps of its own, one.bmp, two.bmp...; `names` replaces the map names in
    its level list."""
    folder = game.path(os.path.join(base, name))
    os.makedirs(folder, exist_ok=True)
    with open(game.shipped_manifest) as f:
        tokens = manifest_resources(f.read())
    written = []
    for i, rows in enumerate(maps):
        file = "map%d.bmp" % (i + 1)
        write_map(os.path.join(folder, file), rows)
        written.append(file)
    with open(os.path.join(folder, "level.txt"), "w") as f:
        f.write("\n".join(tokens + (names if names is not None else written)) + "\n")
    return folder


def pack_game(ctx, settings=None, args=()):
    if not ctx.installed:
        raise Failure("this case needs --installed")
    game = Game(ctx.installed, None, ctx.helper, keep_on_failure=ctx.keep, args=list(args)).installed()
    # No pack of the machine's own is found: the data folders are the case's.
    game.env_extra["XDG_DATA_DIRS"] = game.path("xdg/dirs")
    game.shipped_manifest = os.path.join(ctx.data, "level.txt")
    ctx.games.append(game)
    if settings:
        os.makedirs(os.path.dirname(game.path("virus.cfg")))
        game.write_settings(settings)
    return game


def progress(game, name):
    text = game.read("xdg/state/virus/levels/%s/progress" % name)
    return text.strip() if text else None


def levels_logged(game):
    """The rows the Levels screen showed last, as its log line says."""
    lines = re.findall(r"^\(\S+:\d+\) Levels:(.*)$", game.read("debug.txt") or "", re.M)
    return re.findall(r"\[([^]]*)\]", lines[-1]) if lines else None


def open_levels(game, main_layout, row, count, what):
    wait_screen(game, main_layout, "the main menu " + what)
    steps = [y for y in sorted(main_layout, reverse=True) if y != 0.5]
    for _ in range(steps.index(row)):
        game.tap("Down")
    wait_screen(game, with_focus(main_layout, row), "Levels focused " + what)
    game.tap("Return")
    wait_screen(game, levels_screen(count), "the Levels screen " + what)


def choose_row(game, count, index, what):
    for _ in range(index):
        game.tap("Down")
    wait_screen(game, levels_screen(count, index), "row %d focused %s" % (index, what))
    game.tap("Return")


@case
def level_pack_plays_from_the_levels_screen_and_keeps_its_progress(ctx):
    """The installed game with "Level" saved at 1 and two packs in
    $XDG_DATA_HOME/virus/levels/ (and a folder there that holds no pack): the
    start menu gains Levels, whose screen lists the campaign and both packs
    with their progress; a pack chosen there plays from its first map, its
    first portal is counted in the pack's own progress, and "Level" stays 1;
    the pause menu's Levels leads on to the other pack, whose end leads back
    to the Levels screen.
    Started again, the screen shows "1 of 2" and the pack goes on at its
    second map; finishing it says so and leads back to the Levels screen."""
    game = pack_game(ctx, settings={"Level": 1})
    install_pack(game, "alpha", [WALK_DOWN, WALK_UP])
    install_pack(game, "beta", [STEP_RIGHT])
    os.makedirs(game.path("xdg/data/virus/levels/empty"))
    game.start()
    game.find_window()
    choose_english(game)
    open_levels(game, MAIN_SAVED_LEVELS, ROW_LEVELS_SAVED, 3, "at the first start")
    rows = levels_logged(game)
    expect(rows == ["The campaign  1 of 12", "alpha  0 of 2", "beta  0 of 1"], "the Levels screen listed %r" % rows)
    choose_row(game, 3, 1, "for alpha")
    wait_playing(game)
    game.hold_until("w", lambda: progress(game, "alpha") == "1", 30, "alpha's progress at 1 after its first map")
    expect(progress(game, "beta") is None, "beta has progress: %r" % progress(game, "beta"))
    # The pause menu leads to the Levels screen too, and on to another pack.
    game.tap("Escape")
    open_levels(game, MAIN_SAVED_LEVELS, ROW_LEVELS_SAVED, 3, "in the pause menu")
    expect(levels_logged(game)[1] == "alpha  1 of 2", "the pause's Levels screen listed %r" % levels_logged(game))
    choose_row(game, 3, 2, "for beta")
    wait_playing(game)
    game.hold_until("a", lambda: progress(game, "beta") == "1", 30, "beta's progress at 1")
    wait_screen(game, NOTICE, "the notice that beta is finished")
    game.tap("Return")
    wait_screen(game, levels_screen(3), "the Levels screen after beta")
    game.tap("Escape")
    wait_screen(game, MAIN_SAVED_LEVELS, "the main menu after the Levels screen")
    game.tap("Escape")
    expect_clean_exit(game)
    expect(game.setting("Level") == "1", "Level changed: %r" % game.settings())
    expect(progress(game, "alpha") == "1", "alpha's progress is %r" % progress(game, "alpha"))

    game.relaunch()
    game.find_window()
    choose_english(game)
    open_levels(game, MAIN_SAVED_LEVELS, ROW_LEVELS_SAVED, 3, "at the second start")
    rows = levels_logged(game)
    expect(rows[1] == "alpha  1 of 2", "the Levels screen listed %r" % rows)
    choose_row(game, 3, 1, "for alpha again")
    wait_playing(game)
    # Only the second map is finished walking up.
    game.hold_until("s", lambda: progress(game, "alpha") == "2", 30, "alpha's progress at 2")
    wait_screen(game, NOTICE, "the notice that alpha is finished")
    logged(game, r"Notice: Level pack alpha: all 2 maps finished\.", "the notice's text")
    game.tap("Return")
    wait_screen(game, levels_screen(3), "the Levels screen after alpha")
    expect(levels_logged(game)[1] == "alpha  2 of 2", "the Levels screen listed %r" % levels_logged(game))
    expect(game.setting("Level") == "1", "Level changed: %r" % game.settings())
    game.tap("Escape")
    wait_screen(game, MAIN_SAVED_LEVELS, "the main menu after the Levels screen")
    game.tap("Escape")
    expect_clean_exit(game)


@case
def bad_level_packs_lead_back_to_the_levels_screen(ctx):
    """Packs that cannot be played: one whose second map is missing, one
    naming a map through "../", one whose map is a link out of the pack, one
    whose map is not an image and one whose level list is too large. Each, chosen in the Levels screen, shows
    one notice naming the pack and the file, then the Levels screen again;
    nothing of the campaign's, the settings' or another pack's changes, and
    the game still plays the good pack afterwards."""
    game = pack_game(ctx)
    install_pack(game, "good", [WALK_DOWN])
    install_pack(game, "holed", [WALK_DOWN], names=["map1.bmp", "map2.bmp"])
    outside = game.path("outside.bmp")
    write_map(outside, WALK_DOWN)
    install_pack(game, "leaving", [], names=["../outside.bmp"])
    linked = install_pack(game, "linked", [], names=["map1.bmp"])
    os.symlink(outside, os.path.join(linked, "map1.bmp"))
    broken = install_pack(game, "broken", [WALK_DOWN])
    with open(os.path.join(broken, "map1.bmp"), "wb") as f:
        f.write(b"BM not an image")
    huge = install_pack(game, "huge", [WALK_DOWN])
    with open(os.path.join(huge, "level.txt"), "a") as f:
        f.write(" " * 70000)
    os.makedirs(game.path("xdg/state/virus/levels/good"))
    with open(game.path("xdg/state/virus/levels/good/progress"), "w") as f:
        f.write("0\n")
    game.start()
    game.find_window()
    choose_english(game)
    open_levels(game, MAIN_FRESH_LEVELS, ROW_LEVELS_FRESH, 7, "")
    settings_before = settings_bytes(game)
    order = levels_logged(game)
    expect([row.split("  ")[0] for row in order] == ["The campaign", "broken", "good", "holed", "huge", "leaving",
                                                      "linked"],
           "the Levels screen listed %r" % order)
    expected = {
        "broken": r"Level pack broken: map1\.bmp: not a map the game can read: ",
        "holed": r"Level pack holed: map2\.bmp: missing: ",
        "huge": r"Level pack huge: level\.txt: larger than 65536 bytes",
        "leaving": r"Level pack leaving: \.\./outside\.bmp: refused: ",
        "linked": r"Level pack linked: map1\.bmp: refused: it links to a file outside",
    }
    for index, name in ((1, "broken"), (3, "holed"), (4, "huge"), (5, "leaving"), (6, "linked")):
        choose_row(game, 7, index, "for " + name)
        wait_screen(game, NOTICE, "the notice for " + name)
        notices = re.findall(r"Notice: (.*)$", game.read("debug.txt"), re.M)
        expect(re.match(expected[name], notices[-1]), "%s: the notice said %r" % (name, notices[-1]))
        game.tap("Return")
        wait_screen(game, levels_screen(7), "the Levels screen after " + name)
    expect(settings_bytes(game) == settings_before, "the settings changed")
    expect(progress(game, "good") == "0", "good's progress is %r" % progress(game, "good"))
    expect(not os.path.exists(game.path("xdg/state/virus/levels/holed/progress")), "holed got progress")
    choose_row(game, 7, 2, "for good")
    wait_playing(game)
    game.hold_until("w", lambda: progress(game, "good") == "1", 30, "good's progress at 1")
    wait_screen(game, NOTICE, "the notice that good is finished")
    game.tap("Return")
    wait_screen(game, levels_screen(7), "the Levels screen after good")
    game.tap("Escape")
    wait_screen(game, MAIN_FRESH_LEVELS, "the main menu")
    game.tap("Escape")
    expect_clean_exit(game)
    expect(game.setting("Level") in (None, "0"), "Level changed: %r" % game.settings())


@case
def levels_option_plays_a_pack_and_refuses_one_leaving_its_folder(ctx):
    """--levels on a pack of the user's own plays it at once from its first
    map to its last portal and prints one line; a pack naming a file through
    "../" is refused before any window opens, with the reason and status 2;
    a folder without level.txt likewise."""
    game = pack_game(ctx, args=["--levels", "mine"])
    install_pack(game, "mine", [WALK_DOWN, WALK_DOWN], base="work")
    game.start()
    game.find_window()
    wait_playing(game)
    game.hold_until("w", lambda: not game.running(), 40, "the end of the game at the last portal")
    expect_clean_exit(game)
    found = re.findall(r"^mine: last portal reached after (\d+) ticks \((\d+\.\d\d) s\)$", game.read("game.log"),
                       re.M)
    expect(len(found) == 1, "not one result line:\n" + game.tail_log())
    expect(not os.path.exists(game.path("xdg/state/virus/levels")), "--levels kept progress")
    expect(not os.path.exists(game.path("xdg/state/virus/records/mine")), "--levels kept a record")

    write_map(game.path("work/outside.bmp"), WALK_DOWN)
    install_pack(game, "sneaky", [], names=["../outside.bmp"], base="work")
    os.makedirs(game.path("work/nothing"))
    for folder, said in (("sneaky", r"^virus: Level pack sneaky: \.\./outside\.bmp: refused: "),
                         ("nothing/", r"^virus: nothing/: not a level pack: holds no level\.txt$")):
        game.relaunch("--levels", folder)
        status = game.wait_exit(30)
        log = game.read("game.log")
        expect(status == 2, "exit status %d for %s\n%s" % (status, folder, log))
        expect(re.search(said, log, re.M), "no refusal for %s:\n%s" % (folder, log))


def installed_demoverify(ctx, game, *args):
    tool = os.path.join(os.path.dirname(ctx.installed), "virus-demoverify")
    return subprocess.run([tool] + list(args), cwd=game.cwd, env=game.env, capture_output=True, text=True, timeout=120)


PACK_RECORDS = "xdg/state/virus/records/"


def pack_record(game, pack, name):
    text = game.read(PACK_RECORDS + "%s/%s.rec" % (pack, name))
    return dict(line.split(" ", 1) for line in text.splitlines()) if text else None


def folder_bytes(game, folder):
    found = {}
    for root, _, files in os.walk(game.path(folder)):
        for name in files:
            with open(os.path.join(root, name), "rb") as f:
                found[os.path.relpath(os.path.join(root, name), game.path(folder))] = f.read()
    return found


@case
def demo_of_a_pack_names_its_data(ctx):
    """A run recorded on a pack chosen in the Levels screen verifies with the
    installed virus-demoverify, which finds the pack installed; with one
    pixel of the pack's map changed it is refused, naming the map. A run
    recorded on a map played alone verifies likewise.
    The pack keeps its best runs in a folder of its own: the first run sets
    the record, a faster second one replaces it, and its demo verifies on
    the pack given with --levels; the campaign's records stay as they were.
    The pause menu's Records screen lists the pack's maps."""
    game = pack_game(ctx, args=["--record", "pack.demo"])
    folder = install_pack(game, "mine", [WALK_DOWN])
    # A campaign record of a map of the same file name as the pack's.
    os.makedirs(game.path(PACK_RECORDS + "campaign"))
    with open(game.path(PACK_RECORDS + "campaign/map1.rec"), "w") as f:
        f.write("not the pack's\n")
    campaign_before = folder_bytes(game, PACK_RECORDS + "campaign")
    game.start()
    game.find_window()
    choose_english(game)
    open_levels(game, MAIN_FRESH_LEVELS, ROW_LEVELS_FRESH, 2, "")
    choose_row(game, 2, 1, "for mine")
    wait_playing(game)
    time.sleep(1.5)  # a player looking round: the next run is faster
    game.hold_until("w", lambda: progress(game, "mine") == "1", 30, "mine's progress at 1")
    wait_screen(game, NOTICE, "the notice that mine is finished")
    first = pack_record(game, "mine", "map1")
    expect(first, "no record of the pack's map:\n" + game.tail_log())
    game.tap("Return")
    wait_screen(game, levels_screen(2), "the Levels screen after mine")
    choose_row(game, 2, 1, "for mine again")
    wait_playing(game)
    # The pause menu's Records screen lists the pack's one map, not the
    # campaign's twelve (six a page, and More).
    pause(game, MAIN_SAVED_LEVELS)
    game.tap("Down", "Down", "Down", "Return")
    wait_screen(game, OPTIONS, "the options screen in the pack")
    game.tap(*["Down"] * ROW_RECORDS_DOWNS)
    game.tap("Return")
    wait_screen(game, {0.5: "shown", 0.3: "shown", -0.85: "focused"}, "the pack's Records screen")
    game.tap("Escape")
    wait_screen(game, OPTIONS, "the options screen again")
    game.tap("Escape")
    wait_screen(game, MAIN_SAVED_LEVELS, "the pause menu again")
    game.tap("Return")  # Continue
    game.hold_until("w", lambda: tallies(game, "map1.bmp")[1:], 30, "the second run's tally")
    wait_screen(game, NOTICE, "the notice that mine is finished again")
    runs = tallies(game, "map1.bmp")
    expect(int(runs[1][1]) < int(first["ticks"]) == int(runs[0][1]),
           "the runs took %s and %s ticks, the record %s" % (runs[0][1], runs[1][1], first["ticks"]))
    expect("New best! Was %s" % runs[0][2] in runs[1][6], "the faster run's tally said %r" % runs[1][6])
    best = pack_record(game, "mine", "map1")
    expect(best and best["ticks"] == runs[1][1] and best["demo"] != first["demo"], "the record %r" % best)
    expect(sorted(os.listdir(game.path(PACK_RECORDS + "mine"))) == sorted(["map1.rec", best["demo"]]),
           "the pack's records: %r" % os.listdir(game.path(PACK_RECORDS + "mine")))
    expect(folder_bytes(game, PACK_RECORDS + "campaign") == campaign_before, "the campaign's records changed")
    result = installed_demoverify(ctx, game, "--levels", folder, game.path(PACK_RECORDS + "mine/" + best["demo"]))
    expect(result.returncode == 0 and result.stdout.rstrip().endswith(
        "time %s, game won after %s ticks, digest ok" % (runs[1][2], best["ticks"])),
        "demoverify on the pack's best run said (status %d) %r %r" % (result.returncode, result.stdout,
                                                                       result.stderr))
    game.tap("Return", "Escape")
    wait_screen(game, MAIN_FRESH_LEVELS, "the main menu")
    game.tap("Escape")
    expect_clean_exit(game)

    result = installed_demoverify(ctx, game, "pack.demo")
    expect(result.returncode == 0 and re.match(r"pack\.demo \(map 1 of 1, map1\.bmp\): time \d+:\d\d\.\d\d, game won "
                                               r"after \d+ ticks, digest ok$", result.stdout),
           "demoverify said (status %d) %r %r" % (result.returncode, result.stdout, result.stderr))
    with open(os.path.join(folder, "map1.bmp"), "r+b") as f:
        f.seek(54)  # the first pixel: the bottom left wall, now red
        f.write(bytes([0, 0, 255]))
    result = installed_demoverify(ctx, game, "pack.demo")
    expect(result.returncode == 1 and result.stdout.rstrip().endswith(
        "recorded on other data: level pack mine's map1.bmp differs from the one it was recorded on"),
        "demoverify on the changed pack said (status %d) %r" % (result.returncode, result.stdout))

    write_map(game.path("work/alone.bmp"), WALK_DOWN)
    game.relaunch("--map", "alone.bmp", "--record", "map.demo")
    game.find_window()
    wait_playing(game)
    game.hold_until("w", lambda: not game.running(), 30, "the end of the game at the portal")
    expect_clean_exit(game)
    result = installed_demoverify(ctx, game, "map.demo")
    expect(result.returncode == 0 and result.stdout.rstrip().endswith("game won after %s ticks, digest ok"
                                                                       % re.search(r"after (\d+) ticks",
                                                                                   game.read("game.log")).group(1)),
           "demoverify on the map's demo said (status %d) %r" % (result.returncode, result.stdout))


@case
def no_pack_leaves_the_main_menu_as_it_was(ctx):
    """Installed packs' folders that hold no pack (a folder without a level
    list, a stray file) add no Levels entry: the start menu is the one the
    game always had, with and without a saved level."""
    game = pack_game(ctx)
    os.makedirs(game.path("xdg/data/virus/levels/nothing"))
    with open(game.path("xdg/data/virus/levels/stray.txt"), "w") as f:
        f.write("not a pack\n")
    game.start()
    game.find_window()
    choose_english(game)
    wait_screen(game, MAIN_FRESH, "the main menu of a fresh start")
    game.tap("Escape")
    expect_clean_exit(game)
    game.write_settings({"Level": 2})
    game.relaunch()
    game.find_window()
    choose_english(game)
    wait_screen(game, MAIN_SAVED, "the main menu with a saved level")
    game.tap("Escape")
    expect_clean_exit(game)


# ---------------------------------------------------------------- running

class Context:
    def __init__(self, args):
        self.game, self.data, self.helper = args.game, args.data, args.helper
        self.shots, self.keep = args.shots, args.keep
        self.demoverify = args.demoverify
        self.installed = args.installed
        self.games = []


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--game")
    parser.add_argument("--data")
    parser.add_argument("--helper")
    parser.add_argument("--shots", help="folder for the screenshots the cases take")
    parser.add_argument("--demoverify", help="the demoverify tool")
    parser.add_argument("--installed", help="the game in an install's games/ folder, for the installed case")
    parser.add_argument("--keep", action="store_true", help="keep a failed case's folder")
    parser.add_argument("--list", action="store_true", help="print the case names")
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    if args.list:
        print(";".join(CASES))
        return 0
    failed = 0
    for name in args.cases or list(CASES):
        ctx = Context(args)
        began = time.monotonic()
        try:
            CASES[name](ctx)
            print("PASS %s (%.1fs)" % (name, time.monotonic() - began))
        except (Failure, subprocess.SubprocessError, OSError) as failure:
            failed += 1
            print("FAIL %s (%.1fs): %s" % (name, time.monotonic() - began, failure))
        finally:
            for game in ctx.games:
                game.stop(failed=bool(failed))
        sys.stdout.flush()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
