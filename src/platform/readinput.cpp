// The platform side of the player's input: Allegro's key[] array through
// the player's bindings, the pad, the mouse buttons and the mickeys, read
// once per tick into the actions of a TickInput.
#include "platform/readinput.h"

#include <allegro.h>

#include "platform/controls.h"
#include "platform/pad.h"
#include "platform/pointer.h"

namespace {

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
    return CurrentControls().keys.ActionOf(scancode);
}

uint16_t HeldActions(const Controls& controls, const volatile char* keyDown, const PadState& pad)
{
    uint16_t actions = PadActions(pad, controls.pad);
    for (int i = 0; i < kActionCount; ++i) {
        for (int scancode : controls.keys.keys[i]) {
            if (scancode > 0 && scancode < KEY_MAX && keyDown[scancode])
                actions |= kActionNames[i].action;
        }
    }
    return actions;
}

TickInput ReadTickInput(int sensitivity)
{
    // Without a keyboard or mouse driver these return at once and the state
    // arrays keep what was written into them.
    poll_keyboard();
    poll_mouse();
    TickInput input;
    input.actions = HeldActions(CurrentControls(), key, ReadPad());
    if (mouse_b & 1)
        input.actions |= ACTION_FIRE;
    input.turn = MouseTurn(sensitivity, ReadMickeysX());
    return input;
}
