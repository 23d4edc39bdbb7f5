// The player's controls as the window sees them: the keys and gamepads that make up InputBits.
#pragma once

#include "sim/input.h"

// The five controls for one tick: each key held at the last event poll or
// pressed since the last tick read it (a tap shorter than a frame still
// holds its control for a tick), and every connected gamepad as it is held
// now, combined (either one holds a control).
InputBits read_input();

// The controls as --help lists them, one line each.
extern const char controls_help[];
