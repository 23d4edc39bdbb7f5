// The window's icon in a browser: none in the program, as the page names its own icons.
#include "app/window_icon.h"

std::span<const std::span<const unsigned char>> window_icon_files()
{
    return {};
}
