// The player's controls as the window sees them: the keys and gamepads that make up InputBits.
#pragma once

#include "sim/input.h"

// The five controls as held at the last event poll: the keys and every
// connected gamepad, combined (either one holds a control).
InputBits read_input();

// The controls as --help lists them, one line each.
extern const char controls_help[];
