// The placing of the picture: whole factors, centring, shrinking into a room smaller than it.
#include "base/picture_place.h"

#include <algorithm>

int whole_factor(PixelSize picture, PixelSize room)
{
    if (picture.width <= 0 || picture.height <= 0) return 0;
    return std::max(0, std::min(room.width / picture.width, room.height / picture.height));
}

PictureArea place_picture(PixelSize picture, PixelSize framebuffer, PixelSize room)
{
    PictureArea area{.framebuffer = framebuffer};
    room = {std::min(room.width, framebuffer.width), std::min(room.height, framebuffer.height)};
    if (picture.width <= 0 || picture.height <= 0 || room.width <= 0 || room.height <= 0) return area;
    if (int factor = whole_factor(picture, room); factor > 0) {
        area.width = picture.width * factor;
        area.height = picture.height * factor;
    } else if (static_cast<long long>(room.width) * picture.height <=
               static_cast<long long>(room.height) * picture.width) {
        area.width = room.width;
        area.height = static_cast<int>(static_cast<long long>(room.width) * picture.height / picture.width);
    } else {
        area.height = room.height;
        area.width = static_cast<int>(static_cast<long long>(room.height) * picture.width / picture.height);
    }
    area.x = (room.width - area.width) / 2;
    // The room is at the framebuffer's top, and GL counts rows from the bottom.
    area.y = framebuffer.height - room.height + (room.height - area.height) / 2;
    return area;
}
