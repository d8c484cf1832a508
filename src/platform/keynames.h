// Keys by name. The settings file names a key the way Allegro's own
// constants do, without the KEY_ prefix ("W", "UP", "LCONTROL", "0_PAD"):
// a name that does not depend on the player's layout. The Controls screen
// shows instead what the player's keyboard prints on the key.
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

// The key at the place where a US keyboard has the letter key `scancode`
// (KEY_W, KEY_A, KEY_S or KEY_D): Allegro's X11 driver reads keys by the
// letter the layout puts on them, so on AZERTY the key where QWERTY has W
// reads as KEY_Z. Any other key, and every key without X11, is itself.
int KeyAtUsPlace(int scancode);

// The label of a key whose layout gives it the X keysym `keysym` (0 for
// none), the fixed label otherwise: KeyLabel without asking the X server.
std::string KeyLabelForKeysym(int scancode, unsigned long keysym);
