// The crash watcher: a process of its own that gives the screen's mode back when the game dies.
#pragma once

// A full-screen window switches the screen's mode, and only the window
// library's clean-up puts it back: a game that dies of a crash (in its own
// code or in the GL driver) or of SIGKILL, or whose connection is taken
// away, would leave the desktop at 640 x 480.
//
// On X, start_crash_watcher splits the process in two before the window
// opens, and returns only in the child, which plays the game. The parent
// becomes its watcher: it passes on to the game every signal that is sent
// to it (the process the shell knows) and waits, doing nothing else. The
// game tells it the configuration of every CRTC before its window can
// switch one (note_screen_configuration), and that it has put the screen
// back (note_screen_restored). When the game ends, its watcher ends with
// the game's status (its exit status, or 128 + the number of the signal
// that ended it); unless the game had put the screen back, it first sets
// back every CRTC that changed, through RandR on a connection of its own,
// and, when a signal ended the game, says so in one line: "The game died
// of signal 11 (Segmentation fault)." When the display itself has gone it
// says "Lost the connection to the display." and ends with status 1, as the
// game would. The watcher holds no GL context and no window, and does not
// outlive the game. Only SIGKILL ends the watcher itself, and the game with
// it: a kill that nothing can catch still ends a game that no longer answers.
//
// Does nothing on Windows, which puts a full-screen mode back by itself
// when the process that set it ends.
void start_crash_watcher();

// In the game, once the window library is initialised and before a window
// opens: tells the watcher what the screen shows.
void note_screen_configuration();

// The game has put the screen back (the window library's clean-up has run):
// whatever ends it now, its watcher only passes on its status.
void note_screen_restored();
