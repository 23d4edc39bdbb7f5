// Reading the five controls from the keyboard.
#include "controls.h"

#include "window.h"

InputBits read_input()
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
    // Each pressed key ORs in its own bit, so keys held together combine: left with X gives
    // input_left | input_fire, and opposite directions both stay set.
    for (const auto& control : controls)
        if (window_get_key(control.key) == 1) input |= control.bit;
    return input;
}
