// A gamepad as the five controls: the mapping from a pad's buttons and axes to InputBits.
#pragma once

#include "sim/input.h"

// One gamepad's state in the standard layout of the window library's gamepad
// API (buttons and axes in its order), copied into a record of our own so
// that the mapping needs no window library.
struct PadState {
    static constexpr int button_count = 15;
    static constexpr int axis_count = 6;
    unsigned char buttons[button_count] = {};
    // Sticks from -1 to 1, y down; triggers from -1 (released) to 1.
    float axes[axis_count] = {0.0f, 0.0f, 0.0f, 0.0f, -1.0f, -1.0f};
};

// Buttons: 1 while pressed.
constexpr int pad_a = 0;
constexpr int pad_dpad_up = 11;
constexpr int pad_dpad_right = 12;
constexpr int pad_dpad_down = 13;
constexpr int pad_dpad_left = 14;
// Axes.
constexpr int pad_left_x = 0;
constexpr int pad_left_y = 1;
constexpr int pad_right_trigger = 5;

// The left stick or the d-pad turns (left/right), thrusts (up) and brakes
// (down); A or the right trigger fires. A stick counts once it is pushed past
// half way, a trigger once it is pulled past half way.
InputBits pad_input(const PadState& pad);
