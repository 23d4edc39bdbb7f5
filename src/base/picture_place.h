// Where the picture goes in a framebuffer of any size: the largest whole factor that fits, centred.
#pragma once

// A size in pixels.
struct PixelSize {
    int width = 0;
    int height = 0;

    bool operator==(const PixelSize&) const = default;
};

// Where the picture goes in the framebuffer: its lower-left corner, in
// pixels from the framebuffer's lower-left corner (GL's window
// coordinates), and its size; and the whole framebuffer's size.
struct PictureArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    PixelSize framebuffer;

    bool operator==(const PictureArea&) const = default;
};

// The largest whole factor by which the picture fits the room; 0 when it
// does not fit even at its own size.
int whole_factor(PixelSize picture, PixelSize room);

// The picture in the room at the framebuffer's top-left corner, the part
// that the screen shows (the whole framebuffer but where a window manager
// left a full-screen window larger than a switched mode): scaled by the
// largest whole factor that fits, pixels staying square and crisp, and
// centred; in a room smaller than the picture, shrunk to fit, its
// proportions kept. Nothing (no size) in an empty room.
PictureArea place_picture(PixelSize picture, PixelSize framebuffer, PixelSize room);
