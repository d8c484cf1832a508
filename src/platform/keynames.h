// Keys by name. The settings file names a key the way Allegro's own
// constants do, without the KEY_ prefix ("W", "UP", "LCONTROL", "0_PAD"),
// and by its place: the name of the key a US keyboard has there, whatever
// the player's layout prints on it. The Controls screen shows instead what
// the player's keyboard prints on the key.
#pragma once

#include <string>

// The scancode of the key the settings call `name` (case ignored), or 0
// when no key has that name.
int KeyFromName(const std::string& name);

// The settings name of a scancode; "" for a scancode no key has.
const char* KeyName(int scancode);

// What the key is shown as. A key that types a character shows the
// character the player's layout puts on it, where the platform can tell
// (X11 knows the layout: on AZERTY, KEY_W shows as Z); every other key, or
// any key without X11, shows a fixed label ("Up", "L Ctrl", "Num 4").
// Never longer than kKeyLabelLength characters.
std::string KeyLabel(int scancode);

constexpr size_t kKeyLabelLength = 10;

// The key at the place where a US keyboard has the key `scancode`: Allegro's
// X11 driver reads the keys that type something by the character the
// layout puts on them, so on AZERTY the key where QWERTY has W reads as
// KEY_Z. Keys that type nothing (arrows, Space, modifiers, the keypad) are
// read the same on every layout and are themselves, as is every key
// without X11.
int KeyAtUsPlace(int scancode);

// The settings name of the place of the key read as `scancode`: the name
// the key at that place has on a US keyboard. On AZERTY KEY_Z is "W". The
// inverse of KeyAtUsPlace(KeyFromName(name)); the key's own name when no
// place reads as it.
const char* KeyPlaceName(int scancode);

// The table from X keycodes to scancodes the two above go by: null, the
// default, for the one Allegro's X11 driver made of the player's layout.
// Tests hand in another layout's.
void UseKeycodeTable(const int* keycodeToScancode);

constexpr int kKeycodes = 256;

// The label of a key whose layout gives it the X keysym `keysym` (0 for
// none), the fixed label otherwise: KeyLabel without asking the X server.
std::string KeyLabelForKeysym(int scancode, unsigned long keysym);
