#include "platform/pad.h"

#include <allegro.h>

#include "base/debug.h"
#include "platform/controls.h"
#include "sim/input.h"

namespace {
bool padStarted = false;
const int kPercent = 100;
}  // namespace

int PadState::Direction(int axis, int deadZone) const
{
    if (axis < 0 || axis >= kPadAxes)
        return 0;
    int dead = deadZone * kPadAxisTravel / kPercent;
    if (axes[axis] < -dead)
        return -1;
    if (axes[axis] > dead)
        return 1;
    return 0;
}

void StartPad()
{
    // The driver finds the pads at /dev/input/js0 and on; none is not an
    // error, the game just has no pad, and says nothing about it.
    padStarted = install_joystick(JOY_TYPE_AUTODETECT) == 0 && num_joysticks > 0;
    if (!padStarted)
        return;
    int axes = 0;
    for (int s = 0; s < joy[0].num_sticks; ++s)
        axes += joy[0].stick[s].num_axis;
    debug << LOG_AT << "Pad: " << axes << " axes, " << joy[0].num_buttons << " buttons" << std::endl;
}

PadState ReadPad()
{
    PadState state;
    if (!padStarted)
        return state;
    poll_joystick();
    const JOYSTICK_INFO& pad = joy[0];
    // The axes numbered in the driver's order, stick after stick.
    int n = 0;
    for (int s = 0; s < pad.num_sticks; ++s) {
        for (int a = 0; a < pad.stick[s].num_axis && n < kPadAxes; ++a)
            state.axes[n++] = pad.stick[s].axis[a].pos;
    }
    for (int b = 0; b < pad.num_buttons && b < kPadButtons; ++b) {
        if (pad.button[b].b)
            state.buttons |= 1u << b;
    }
    return state;
}

uint16_t PadActions(const PadState& pad, const PadLayout& layout)
{
    // Each input on its own, as keys are: the stick up and the d-pad down
    // hold forward and back at once, as W and S together do.
    struct AxisActions {
        int axis;
        uint16_t negative;
        uint16_t positive;
    };
    const AxisActions axes[] = {
        {layout.walkAxis, ACTION_FORWARD, ACTION_BACK},
        {layout.dpadYAxis, ACTION_FORWARD, ACTION_BACK},
        {layout.stepAxis, ACTION_STEP_LEFT, ACTION_STEP_RIGHT},
        {layout.dpadXAxis, ACTION_STEP_LEFT, ACTION_STEP_RIGHT},
        {layout.turnAxis, ACTION_TURN_LEFT, ACTION_TURN_RIGHT},
    };
    uint16_t actions = 0;
    for (const AxisActions& a : axes) {
        int direction = pad.Direction(a.axis, layout.deadZone);
        if (direction < 0)
            actions |= a.negative;
        if (direction > 0)
            actions |= a.positive;
    }
    if (pad.Held(layout.turnLeftButton))
        actions |= ACTION_TURN_LEFT;
    if (pad.Held(layout.turnRightButton))
        actions |= ACTION_TURN_RIGHT;
    if (pad.Held(layout.fireButton))
        actions |= ACTION_FIRE;
    return actions;
}

std::vector<int> PadMenuKeys(const PadState& pad, const PadLayout& layout, PadKeys feed)
{
    std::vector<int> keys;
    switch (feed) {
    case PadKeys::Play:
        if (pad.Held(layout.pauseButton))
            keys.push_back(KEY_ESC);
        break;
    case PadKeys::KeyWait:
        if (pad.Held(layout.backButton))
            keys.push_back(KEY_ESC);
        break;
    case PadKeys::Menus: {
        // Up and left are negative on the stick and on the d-pad.
        const int vertical[] = {layout.dpadYAxis, layout.walkAxis};
        const int across[] = {layout.dpadXAxis, layout.stepAxis};
        auto pushed = [&](const int(&axes)[2], int direction) {
            return pad.Direction(axes[0], layout.deadZone) == direction ||
                   pad.Direction(axes[1], layout.deadZone) == direction;
        };
        if (pushed(vertical, -1))
            keys.push_back(KEY_UP);
        if (pushed(vertical, 1))
            keys.push_back(KEY_DOWN);
        if (pushed(across, -1))
            keys.push_back(KEY_LEFT);
        if (pushed(across, 1))
            keys.push_back(KEY_RIGHT);
        if (pad.Held(layout.selectButton) || pad.Held(layout.pauseButton))
            keys.push_back(KEY_ENTER);
        if (pad.Held(layout.backButton))
            keys.push_back(KEY_ESC);
        break;
    }
    }
    return keys;
}
