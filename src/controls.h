// The player's controls as the window sees them: the keys that make up a tick's InputBits.
#pragma once

#include "entities.h"

// The five controls as held at the last event poll.
InputBits read_input();
