// The platform side of the player's input: Allegro's key[] array, the mouse
// buttons and the mickeys, read once per tick into a TickInput.
#include "platform/readinput.h"

#include <allegro.h>

#include "platform/pointer.h"

namespace {

struct KeyBit {
    int scancode;
    uint16_t bit;
};

const KeyBit kKeys[] = {
    {KEY_RIGHT, INPUT_RIGHT}, {KEY_LEFT, INPUT_LEFT}, {KEY_W, INPUT_W}, {KEY_UP, INPUT_UP},
    {KEY_S, INPUT_S},         {KEY_DOWN, INPUT_DOWN}, {KEY_A, INPUT_A}, {KEY_D, INPUT_D},
    {KEY_SPACE, INPUT_SPACE},
};

// The pointer is read and re-centred only while the window has the focus:
// elsewhere it belongs to the player's other programs.
int ReadMickeysX()
{
    if (!PointerIsOurs())
        return 0;
    int mx = 0, my = 0;
    // On X11 the X server's pointer is the measure: Allegro's mickeys lose
    // motion there.
    if (TakePointerMotion(mx))
        return mx;
    get_mouse_mickeys(&mx, &my);
    position_mouse(SCREEN_W / 2, SCREEN_H / 2);
    // The jump back to the centre is not the player's movement.
    int jumpX = 0, jumpY = 0;
    get_mouse_mickeys(&jumpX, &jumpY);
    return mx;
}

}  // namespace

uint16_t InputButtonForKey(int scancode)
{
    for (const KeyBit& k : kKeys) {
        if (k.scancode == scancode)
            return k.bit;
    }
    return 0;
}

TickInput ReadTickInput()
{
    // Without a keyboard or mouse driver these return at once and the state
    // arrays keep what was written into them.
    poll_keyboard();
    poll_mouse();
    TickInput input;
    for (const KeyBit& k : kKeys) {
        if (key[k.scancode])
            input.buttons |= k.bit;
    }
    if (mouse_b & 1)
        input.buttons |= INPUT_FIRE_BUTTON;
    input.mickeysX = ReadMickeysX();
    return input;
}
