// On Windows: no crash watcher, as the system puts a full-screen mode back when its process ends.
#include "platform/crash_watcher.h"

void start_crash_watcher() {}
void keep_crash_watcher() {}
void note_screen_configuration() {}
void hand_screen_to_watcher() {}
void note_screen_restored() {}
