// The window's icon: the packaging/icons/ pictures, built into the program, decoded for the window.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "platform/window.h"

// The icon set's PNG files as the build wrote them into the program,
// smallest first: the same pictures the desktop's icon theme and the
// Windows executable carry.
std::span<const std::span<const unsigned char>> window_icon_files();

struct DecodedPixelsFree {
    void operator()(unsigned char* pixels) const;
};

// The decoded pictures, as the window layer takes them (WindowDesc::icon),
// and the pixels they point into. A file that does not decode is left out:
// the icon is only looks, never a reason not to start.
struct WindowIcon {
    std::vector<std::unique_ptr<unsigned char, DecodedPixelsFree>> pixels;
    std::vector<WindowIconImage> images;
};

WindowIcon decode_window_icon(std::span<const std::span<const unsigned char>> files = window_icon_files());
