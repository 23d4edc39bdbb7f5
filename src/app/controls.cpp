// Reading the five controls from the keyboard and the gamepads, and their description for the help.
#include "app/controls.h"

#include "app/gamepad.h"
#include "platform/window.h"

// Merges the keyboard and the gamepads into one InputBits value by OR alone, so no device can
// clear a control that another one holds. The help text is separate data: F11, Alt+Enter, M and
// Escape are described in it but set no bit here.
const char controls_help[] = "Controls:\n"
                             "  Left, Right arrow   turn      (gamepad: left stick or d-pad left, right)\n"
                             "  Up arrow            thrust    (gamepad: left stick or d-pad up)\n"
                             "  Down arrow          brake     (gamepad: left stick or d-pad down)\n"
                             "  X                   fire      (gamepad: A or the right trigger)\n"
                             "  F11, Alt+Enter      switch between a window and the full screen\n"
                             "  M                   sound off and on\n"
                             "  Escape              quit\n";

namespace {

// Opposite keys do not cancel: Left and Right held together give input_left | input_right.
InputBits key_input()
{
    constexpr struct {
        int key;
        InputBits bit;
    } controls[] = {{KEY_LEFT, input_left},
                    {KEY_RIGHT, input_right},
                    {KEY_UP, input_up},
                    {KEY_DOWN, input_down},
                    {KEY_X, input_fire}};
    InputBits input = 0;
    for (const auto& control : controls)
        if (window_get_key(control.key) == 1) input |= control.bit;
    return input;
}

} // namespace

InputBits read_input()
{
    InputBits input = key_input();
    PadState pad;
    // Indices may have gaps, so a failed query skips that pad and the loop goes on; pad is used
    // only after a successful one.
    for (int index = 0; index < window_max_gamepads; ++index)
        if (window_gamepad(index, pad)) input |= pad_input(pad);
    return input;
}
