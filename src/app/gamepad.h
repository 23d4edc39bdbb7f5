// A gamepad as the five controls: the mapping from a pad's buttons and axes to InputBits.
#pragma once

#include "platform/pad_state.h"
#include "sim/input.h"

// The left stick or the d-pad turns (left/right), thrusts (up) and brakes
// (down); A or the right trigger fires. A stick counts once it is pushed past
// half way, a trigger once it is pulled past half way.
InputBits pad_input(const PadState& pad);
