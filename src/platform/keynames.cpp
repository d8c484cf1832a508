#include "platform/keynames.h"

#include <algorithm>
#include <allegro.h>
#include <cctype>
#include <cstring>
#include <strings.h>

#ifdef ALLEGRO_UNIX
#include <X11/XKBlib.h>
#include <xalleg.h>
#endif

namespace {

struct KeyInfo {
    int scancode;
    const char* name;   // as in the settings: Allegro's constant without KEY_
    const char* label;  // what the Controls screen shows when the layout does not say
};

#define KEY_INFO(key, label) {KEY_##key, #key, label}

const KeyInfo kKeys[] = {
    KEY_INFO(A, "A"),
    KEY_INFO(B, "B"),
    KEY_INFO(C, "C"),
    KEY_INFO(D, "D"),
    KEY_INFO(E, "E"),
    KEY_INFO(F, "F"),
    KEY_INFO(G, "G"),
    KEY_INFO(H, "H"),
    KEY_INFO(I, "I"),
    KEY_INFO(J, "J"),
    KEY_INFO(K, "K"),
    KEY_INFO(L, "L"),
    KEY_INFO(M, "M"),
    KEY_INFO(N, "N"),
    KEY_INFO(O, "O"),
    KEY_INFO(P, "P"),
    KEY_INFO(Q, "Q"),
    KEY_INFO(R, "R"),
    KEY_INFO(S, "S"),
    KEY_INFO(T, "T"),
    KEY_INFO(U, "U"),
    KEY_INFO(V, "V"),
    KEY_INFO(W, "W"),
    KEY_INFO(X, "X"),
    KEY_INFO(Y, "Y"),
    KEY_INFO(Z, "Z"),
    KEY_INFO(0, "0"),
    KEY_INFO(1, "1"),
    KEY_INFO(2, "2"),
    KEY_INFO(3, "3"),
    KEY_INFO(4, "4"),
    KEY_INFO(5, "5"),
    KEY_INFO(6, "6"),
    KEY_INFO(7, "7"),
    KEY_INFO(8, "8"),
    KEY_INFO(9, "9"),
    KEY_INFO(0_PAD, "Num 0"),
    KEY_INFO(1_PAD, "Num 1"),
    KEY_INFO(2_PAD, "Num 2"),
    KEY_INFO(3_PAD, "Num 3"),
    KEY_INFO(4_PAD, "Num 4"),
    KEY_INFO(5_PAD, "Num 5"),
    KEY_INFO(6_PAD, "Num 6"),
    KEY_INFO(7_PAD, "Num 7"),
    KEY_INFO(8_PAD, "Num 8"),
    KEY_INFO(9_PAD, "Num 9"),
    KEY_INFO(F1, "F1"),
    KEY_INFO(F2, "F2"),
    KEY_INFO(F3, "F3"),
    KEY_INFO(F4, "F4"),
    KEY_INFO(F5, "F5"),
    KEY_INFO(F6, "F6"),
    KEY_INFO(F7, "F7"),
    KEY_INFO(F8, "F8"),
    KEY_INFO(F9, "F9"),
    KEY_INFO(F10, "F10"),
    KEY_INFO(F11, "F11"),
    KEY_INFO(F12, "F12"),
    KEY_INFO(ESC, "Esc"),
    KEY_INFO(TILDE, "`"),
    KEY_INFO(MINUS, "-"),
    KEY_INFO(EQUALS, "="),
    KEY_INFO(BACKSPACE, "Backspace"),
    KEY_INFO(TAB, "Tab"),
    KEY_INFO(OPENBRACE, "["),
    KEY_INFO(CLOSEBRACE, "]"),
    KEY_INFO(ENTER, "Enter"),
    KEY_INFO(COLON, ";"),
    KEY_INFO(QUOTE, "'"),
    KEY_INFO(BACKSLASH, "\\"),
    KEY_INFO(BACKSLASH2, "<"),
    KEY_INFO(COMMA, ","),
    KEY_INFO(STOP, "."),
    KEY_INFO(SLASH, "/"),
    KEY_INFO(SPACE, "Space"),
    KEY_INFO(INSERT, "Insert"),
    KEY_INFO(DEL, "Delete"),
    KEY_INFO(HOME, "Home"),
    KEY_INFO(END, "End"),
    KEY_INFO(PGUP, "Page Up"),
    KEY_INFO(PGDN, "Page Down"),
    KEY_INFO(LEFT, "Left"),
    KEY_INFO(RIGHT, "Right"),
    KEY_INFO(UP, "Up"),
    KEY_INFO(DOWN, "Down"),
    KEY_INFO(SLASH_PAD, "Num /"),
    KEY_INFO(ASTERISK, "Num *"),
    KEY_INFO(MINUS_PAD, "Num -"),
    KEY_INFO(PLUS_PAD, "Num +"),
    KEY_INFO(DEL_PAD, "Num ."),
    KEY_INFO(ENTER_PAD, "Num Enter"),
    KEY_INFO(PRTSCR, "Print"),
    KEY_INFO(PAUSE, "Pause"),
    KEY_INFO(ABNT_C1, "Abnt C1"),
    KEY_INFO(YEN, "Yen"),
    KEY_INFO(KANA, "Kana"),
    KEY_INFO(CONVERT, "Convert"),
    KEY_INFO(NOCONVERT, "NoConvert"),
    KEY_INFO(AT, "@"),
    KEY_INFO(CIRCUMFLEX, "^"),
    KEY_INFO(COLON2, ":"),
    KEY_INFO(KANJI, "Kanji"),
    KEY_INFO(EQUALS_PAD, "Num ="),
    KEY_INFO(BACKQUOTE, "`"),
    KEY_INFO(SEMICOLON, ";"),
    KEY_INFO(COMMAND, "Command"),
    KEY_INFO(UNKNOWN1, "Key 1"),
    KEY_INFO(UNKNOWN2, "Key 2"),
    KEY_INFO(UNKNOWN3, "Key 3"),
    KEY_INFO(UNKNOWN4, "Key 4"),
    KEY_INFO(UNKNOWN5, "Key 5"),
    KEY_INFO(UNKNOWN6, "Key 6"),
    KEY_INFO(UNKNOWN7, "Key 7"),
    KEY_INFO(UNKNOWN8, "Key 8"),
    KEY_INFO(LSHIFT, "L Shift"),
    KEY_INFO(RSHIFT, "R Shift"),
    KEY_INFO(LCONTROL, "L Ctrl"),
    KEY_INFO(RCONTROL, "R Ctrl"),
    KEY_INFO(ALT, "Alt"),
    KEY_INFO(ALTGR, "AltGr"),
    KEY_INFO(LWIN, "L Win"),
    KEY_INFO(RWIN, "R Win"),
    KEY_INFO(MENU, "Menu"),
    KEY_INFO(SCRLOCK, "Scroll Lk"),
    KEY_INFO(NUMLOCK, "Num Lock"),
    KEY_INFO(CAPSLOCK, "Caps Lock"),
};

#undef KEY_INFO

const KeyInfo* Find(int scancode)
{
    for (const KeyInfo& k : kKeys) {
        if (k.scancode == scancode)
            return &k;
    }
    return nullptr;
}

// X keysyms from here up name keys that type nothing: Enter, the arrows,
// the keypad, the function keys, the modifiers. Their fixed labels are
// the same on every layout.
const unsigned long kFirstFunctionKeysym = 0xff00;
const char* const kDeadKeyPrefix = "dead_";

// The X keycodes of the places of the keys that type something, named as
// a US keyboard names them: the PC scancode plus 8, the same with the X
// servers' evdev and kbd keycodes. The ISO key beside the left Shift
// comes last, so that a layout reading it as one of the others names
// that other place.
struct KeyPlace {
    int scancode;
    int keycode;
};
const KeyPlace kUsPlaces[] = {
    // The row of digits.
    {KEY_TILDE, 49}, {KEY_1, 10}, {KEY_2, 11}, {KEY_3, 12}, {KEY_4, 13}, {KEY_5, 14}, {KEY_6, 15},
    {KEY_7, 16}, {KEY_8, 17}, {KEY_9, 18}, {KEY_0, 19}, {KEY_MINUS, 20}, {KEY_EQUALS, 21},
    // Q to the backslash.
    {KEY_Q, 24}, {KEY_W, 25}, {KEY_E, 26}, {KEY_R, 27}, {KEY_T, 28}, {KEY_Y, 29}, {KEY_U, 30},
    {KEY_I, 31}, {KEY_O, 32}, {KEY_P, 33}, {KEY_OPENBRACE, 34}, {KEY_CLOSEBRACE, 35}, {KEY_BACKSLASH, 51},
    // A to the quote.
    {KEY_A, 38}, {KEY_S, 39}, {KEY_D, 40}, {KEY_F, 41}, {KEY_G, 42}, {KEY_H, 43}, {KEY_J, 44},
    {KEY_K, 45}, {KEY_L, 46}, {KEY_COLON, 47}, {KEY_QUOTE, 48},
    // Z to the slash.
    {KEY_Z, 52}, {KEY_X, 53}, {KEY_C, 54}, {KEY_V, 55}, {KEY_B, 56}, {KEY_N, 57}, {KEY_M, 58},
    {KEY_COMMA, 59}, {KEY_STOP, 60}, {KEY_SLASH, 61},
    {KEY_BACKSLASH2, 94},
};

// A layout handed in by a test; null for the one Allegro made.
const int* g_keycodeTable = nullptr;

#ifdef ALLEGRO_UNIX
// The keysym the player's layout gives the key Allegro reads as
// `scancode`, without Shift or AltGr; 0 when there is no X display or no
// key reads as it. Allegro's X11 driver made its table from X keycodes to
// scancodes when the keyboard was installed; the layout may have changed
// since, and the X server is asked for the one in force now.
unsigned long LayoutKeysym(int scancode)
{
    if (!_xwin.display)
        return 0;
    unsigned long keysym = 0;
    XLOCK();
    for (int keycode = 0; keycode < 256; ++keycode) {
        if (_xwin.keycode_to_scancode[keycode] == scancode) {
            keysym = XkbKeycodeToKeysym(_xwin.display, static_cast<KeyCode>(keycode), 0, 0);
            break;
        }
    }
    XUNLOCK();
    return keysym;
}
#else
unsigned long LayoutKeysym(int)
{
    return 0;
}
#endif

// A copy of the table the places go by; false when there is none (no X
// display), and every key is then its own place.
bool KeycodeTable(int (&table)[kKeycodes])
{
    if (g_keycodeTable) {
        std::copy(g_keycodeTable, g_keycodeTable + kKeycodes, table);
        return true;
    }
#ifdef ALLEGRO_UNIX
    if (!_xwin.display)
        return false;
    XLOCK();
    std::copy(_xwin.keycode_to_scancode, _xwin.keycode_to_scancode + kKeycodes, table);
    XUNLOCK();
    return true;
#else
    return false;
#endif
}

}  // namespace

int KeyFromName(const std::string& name)
{
    for (const KeyInfo& k : kKeys) {
        if (strcasecmp(k.name, name.c_str()) == 0)
            return k.scancode;
    }
    return 0;
}

const char* KeyName(int scancode)
{
    const KeyInfo* k = Find(scancode);
    return k ? k->name : "";
}

int KeyAtUsPlace(int scancode)
{
    int table[kKeycodes];
    if (!KeycodeTable(table))
        return scancode;
    for (const KeyPlace& place : kUsPlaces) {
        if (place.scancode != scancode)
            continue;
        int there = table[place.keycode];
        return there > 0 && there < KEY_MAX ? there : scancode;
    }
    return scancode;
}

const char* KeyPlaceName(int scancode)
{
    int table[kKeycodes];
    if (scancode > 0 && KeycodeTable(table)) {
        for (const KeyPlace& place : kUsPlaces) {
            if (table[place.keycode] == scancode)
                return KeyName(place.scancode);
        }
    }
    return KeyName(scancode);
}

void UseKeycodeTable(const int* keycodeToScancode)
{
    g_keycodeTable = keycodeToScancode;
}

std::string KeyLabelForKeysym(int scancode, unsigned long keysym)
{
    // Latin-1 keysyms are the character itself. A space prints nothing:
    // it goes by its fixed label.
    if (keysym > ' ' && keysym <= '~') {
        // Letters show as printed on the key, in capitals.
        return std::string(1, static_cast<char>(toupper(static_cast<int>(keysym))));
    }
#ifdef ALLEGRO_UNIX
    if (keysym > ' ' && keysym < kFirstFunctionKeysym) {
        // The menu font holds ASCII only: a character outside it (an
        // accented letter, a dead accent) shows as X names it ("eacute",
        // "circumflex").
        const char* xname = XKeysymToString(keysym);
        if (xname) {
            std::string label = xname;
            if (label.compare(0, strlen(kDeadKeyPrefix), kDeadKeyPrefix) == 0)
                label.erase(0, strlen(kDeadKeyPrefix));
            return label.substr(0, kKeyLabelLength);
        }
    }
#endif
    const KeyInfo* k = Find(scancode);
    return k ? k->label : "";
}

std::string KeyLabel(int scancode)
{
    return KeyLabelForKeysym(scancode, LayoutKeysym(scancode));
}
