// On Windows: no second connection to watch the desktop through, and the system puts the screen back.
#include "platform/desktop_watch.h"

void watch_desktop() {}
void watch_window(GLFWwindow*) {}

DesktopNews read_desktop_news()
{
    return {};
}

// The window library makes the full screen itself, with no manager to follow.
bool manager_present()
{
    return false;
}

// A covered window is not told: it draws as ever.
bool window_covered_by_others()
{
    return false;
}

void put_back_desktop_screen() {}
void stop_watching_desktop() {}
