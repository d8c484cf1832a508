// The platform side of the player's input: Allegro's key[] array, the mouse
// buttons and the mickeys, read once per tick into the actions of a
// TickInput.
#include "platform/readinput.h"

#include <allegro.h>

#include "platform/pointer.h"

namespace {

struct KeyAction {
    int scancode;
    uint16_t action;
};

const KeyAction kKeys[] = {
    {KEY_W, ACTION_FORWARD},        {KEY_UP, ACTION_FORWARD},      {KEY_S, ACTION_BACK},
    {KEY_DOWN, ACTION_BACK},        {KEY_A, ACTION_STEP_LEFT},     {KEY_D, ACTION_STEP_RIGHT},
    {KEY_LEFT, ACTION_TURN_LEFT},   {KEY_RIGHT, ACTION_TURN_RIGHT}, {KEY_SPACE, ACTION_FIRE},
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

uint16_t ActionForKey(int scancode)
{
    for (const KeyAction& k : kKeys) {
        if (k.scancode == scancode)
            return k.action;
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
    for (const KeyAction& k : kKeys) {
        if (key[k.scancode])
            input.actions |= k.action;
    }
    if (mouse_b & 1)
        input.actions |= ACTION_FIRE;
    input.mickeysX = ReadMickeysX();
    return input;
}
