// Tests of a gamepad's mapping to the five controls: buttons, sticks past half way, the trigger.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "app/gamepad.h"

namespace {

// A pad at rest with the given buttons pressed and axes moved.
PadState pad(std::initializer_list<int> buttons, std::initializer_list<std::pair<int, float>> axes = {})
{
    PadState state;
    for (int button : buttons) state.buttons[button] = 1;
    for (auto [axis, value] : axes) state.axes[axis] = value;
    return state;
}

constexpr int pad_b = 1;
constexpr int pad_x = 2;
constexpr int pad_y = 3;
constexpr int pad_right_x = 2;
constexpr int pad_right_y = 3;
constexpr int pad_left_trigger = 4;

struct Case {
    const char* what;
    PadState state;
    InputBits bits;
};

TEST(Gamepad, MapsSticksDpadButtonsAndTriggerToTheFiveControls)
{
    const Case cases[] = {
        {"at rest", pad({}), 0},
        {"d-pad left", pad({pad_dpad_left}), input_left},
        {"d-pad right", pad({pad_dpad_right}), input_right},
        {"d-pad up", pad({pad_dpad_up}), input_up},
        {"d-pad down", pad({pad_dpad_down}), input_down},
        {"A", pad({pad_a}), input_fire},
        {"right trigger pulled", pad({}, {{pad_right_trigger, 1.0f}}), input_fire},
        {"right trigger past half way", pad({}, {{pad_right_trigger, 0.1f}}), input_fire},
        {"right trigger short of half way", pad({}, {{pad_right_trigger, -0.1f}}), 0},
        {"left stick left", pad({}, {{pad_left_x, -1.0f}}), input_left},
        {"left stick right", pad({}, {{pad_left_x, 0.75f}}), input_right},
        // The window library's y axis points down: pushed away is negative.
        {"left stick up", pad({}, {{pad_left_y, -0.8f}}), input_up},
        {"left stick down", pad({}, {{pad_left_y, 0.8f}}), input_down},
        {"left stick diagonal", pad({}, {{pad_left_x, 0.7f}, {pad_left_y, -0.7f}}), input_right | input_up},
        // Half way or less is rest: a worn stick drifts.
        {"left stick at half way", pad({}, {{pad_left_x, 0.5f}, {pad_left_y, -0.5f}}), 0},
        {"left stick drifting", pad({}, {{pad_left_x, -0.3f}, {pad_left_y, 0.2f}}), 0},
        // Stick and d-pad held together are one control.
        {"stick and d-pad left", pad({pad_dpad_left}, {{pad_left_x, -1.0f}}), input_left},
        {"everything", pad({pad_dpad_left, pad_dpad_right, pad_dpad_up, pad_dpad_down, pad_a}),
         input_left | input_right | input_up | input_down | input_fire},
        // What the game does not use.
        {"B, X, Y", pad({pad_b, pad_x, pad_y}), 0},
        {"right stick and left trigger",
         pad({}, {{pad_right_x, -1.0f}, {pad_right_y, 1.0f}, {pad_left_trigger, 1.0f}}), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(pad_input(c.state), c.bits) << c.what;
}

TEST(Gamepad, AFreshStateIsAtRestWithTheTriggersReleased)
{
    PadState state;
    EXPECT_EQ(state.axes[pad_right_trigger], -1.0f);
    EXPECT_EQ(pad_input(state), 0u);
}

} // namespace
