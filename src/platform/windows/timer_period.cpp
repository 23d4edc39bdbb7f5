// The timer period on Windows: one millisecond, asked of the multimedia timer.
#include "platform/timer_period.h"

#include <windows.h>
#include <timeapi.h>

// Waits are otherwise rounded up to the system's 15.6 ms timer tick, longer
// than a frame at 60 Hz. Windows ends the request with the process.
void ask_for_short_waits()
{
    timeBeginPeriod(1);
}
