// How short a wait the system's timer allows: asked once for the frame pacing's short waits.
#pragma once

// Asks the system to end a wait within a millisecond of its time, for as
// long as the process runs. Called once the window library has started.
void ask_for_short_waits();
