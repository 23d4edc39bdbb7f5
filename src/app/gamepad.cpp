// Mapping a gamepad's state to the five controls.
#include "app/gamepad.h"

namespace {

// Half way along a stick's -1..1; half way along a trigger's -1..1 is 0.
constexpr float stick_threshold = 0.5f;
constexpr float trigger_threshold = 0.0f;

bool pressed(const PadState& pad, int button)
{
    return pad.buttons[button] != 0;
}

} // namespace

InputBits pad_input(const PadState& pad)
{
    const float x = pad.axes[pad_left_x];
    const float y = pad.axes[pad_left_y];
    const struct {
        bool held;
        InputBits bit;
    } controls[] = {
        {x < -stick_threshold || pressed(pad, pad_dpad_left), input_left},
        {x > stick_threshold || pressed(pad, pad_dpad_right), input_right},
        {y < -stick_threshold || pressed(pad, pad_dpad_up), input_up},
        {y > stick_threshold || pressed(pad, pad_dpad_down), input_down},
        {pressed(pad, pad_a) || pad.axes[pad_right_trigger] > trigger_threshold, input_fire},
    };
    InputBits input = 0;
    for (const auto& control : controls)
        if (control.held) input |= control.bit;
    return input;
}
