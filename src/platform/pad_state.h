// A gamepad's buttons and axes as the window library reads them, in a record of our own.
#pragma once

// One gamepad's state in the standard layout of the window library's gamepad
// API (buttons and axes in its order), copied into a record of our own so
// that what reads it needs no window library.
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
