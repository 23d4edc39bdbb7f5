// The desktop around the window, as a connection of the game's own sees it: the screen's configuration, the window manager, a covered window.
#pragma once

// The window library's connection drops the events it does not know (a
// window covered by others, the root window's properties, the owners of
// selections); a second connection of the game's own selects and reads
// them, each adding to the event masks of its own connection alone.
//
// Where there is no such display (Windows), nothing is watched: the window
// is never covered, no manager changes, and the system puts the screen back.

struct GLFWwindow;

// Opens the connection, once the window library is initialised and before a
// window switches the mode, and takes the desktop's screen configuration: the
// one that another running game recorded, else the one in force, which it
// then records for the games started after it. The record is a selection
// that the X server gives up when the connection of its owner closes, so it
// never outlives the games that made it; while this game runs, it keeps the
// record up when its owner ends first.
void watch_desktop();
// Starts watching the window, once it exists.
void watch_window(GLFWwindow* window);

// What has changed since the last look.
struct DesktopNews {
    // A window manager has appeared, been replaced or gone.
    bool manager_changed = false;
};

// Reads whatever has arrived, without waiting.
DesktopNews read_desktop_news();
// True while a window manager runs (a client holds the root window's
// redirection), as last seen.
bool manager_present();
// True while the window is fully covered by other windows (X's
// VisibilityFullyObscured, which a compositing manager never sends).
bool window_covered_by_others();
// Sets every CRTC that a game changed back to the desktop's configuration.
void put_back_desktop_screen();
// Closes the connection, and with it this game's part of the record.
void stop_watching_desktop();
