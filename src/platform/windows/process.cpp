// The process on Windows: stop requests from the console's Ctrl+C, Ctrl+Break and close.
#include "platform/process.h"

#include <windows.h>

namespace {

constexpr int hang_up = 1;
constexpr int interrupt = 2;
constexpr int console_break = 21;

// Runs on a thread of its own. For Ctrl+C and Ctrl+Break the process goes on
// and the main loop ends it; for the other events Windows ends the process as
// soon as this returns, so it waits for the main loop's shutdown, which ends
// the process first (Windows allows some seconds).
BOOL WINAPI console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT: note_stop_request(interrupt); return TRUE;
    case CTRL_BREAK_EVENT: note_stop_request(console_break); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        note_stop_request(hang_up);
        Sleep(INFINITE);
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

// A program of the GUI subsystem may have no standard handles at all: the
// error output finds its way without them (windows/error_output.cpp).
void open_standard_streams() {}

void catch_stop_requests()
{
    SetConsoleCtrlHandler(console_event, TRUE);
}

// No terminal stops a Windows program.
int terminal_stop_signal()
{
    return 0;
}

void stop_for_terminal() {}
