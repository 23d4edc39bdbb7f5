// The crash watcher: a process of its own that gives the desktop's screen back when the game dies.
#pragma once

// A full-screen window switches the screen's mode, and only the window
// library's clean-up puts it back: a game that dies of a crash (in its own
// code or in the GL driver) or of SIGKILL, or whose connection is taken
// away, would leave the desktop at 640 x 480.
//
// On X the game plays in the process that was started (the one the shell
// knows), and start_crash_watcher starts its watcher: a child that runs the
// same program, in a session of its own, so that neither the terminal's
// keys nor a kill of the game's process group reach it. The game tells it
// on a pipe the desktop's screen configuration before its window can switch
// the mode (note_screen_configuration), and that it has put the screen back
// (note_screen_restored). The watcher waits for the pipe to close, which it
// does however the game ends; unless the game had put the screen back, it
// then sets every CRTC back to the desktop's configuration on a connection
// of its own, made as it started (to the game's server, not one that took
// its number later). A crash of the game (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGTRAP or SIGSYS, caught or sent) tells the watcher its signal, waits
// until the watcher has put the screen back and said "The game died of
// signal 11 (Segmentation fault).", and then ends the game with that
// signal; after SIGKILL the watcher puts the screen back without a word.
// When the display itself has gone the watcher has nothing to put back (it
// says "Lost the connection to the display." after a crash, and the game
// ends with status 1, as on a lost connection). The watcher holds no GL context and no window, ignores every
// signal that asks a process to stop and ends with the pipe; a watcher
// killed outright is started anew by the game (keep_crash_watcher), which
// also puts the screen back itself on every other way out.
//
// Does nothing on Windows, which puts a full-screen mode back by itself
// when the process that set it ends.
void start_crash_watcher();

// Called often (every frame): starts a new watcher when the one there was has been killed.
void keep_crash_watcher();

// Once the desktop's configuration is known and before a window opens:
// tells the watcher what to put back.
void note_screen_configuration();

// The game ends without the window library's clean-up (its display is
// lost): the watcher is told to put the screen back now, and has done so
// (or a few seconds have passed) when this returns. Safe in a signal handler.
void hand_screen_to_watcher();

// The game has put the screen back (the window library's clean-up has run):
// whatever ends it now, its watcher does nothing more, and has ended when
// this returns.
void note_screen_restored();
