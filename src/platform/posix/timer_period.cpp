// The timer period on POSIX systems: nothing to ask.
#include "platform/timer_period.h"

// Linux ends a wait at its time, to the timer slack's 50 microseconds.
void ask_for_short_waits() {}
