// Decoding the icon pictures built into the program into the RGBA the window layer takes.
#include "app/window_icon.h"

#include <climits>

#include <stb_image.h>

// Decodes each picture with stb_image, whose buffers go back through its own free call once the
// icon drops them.
void DecodedPixelsFree::operator()(unsigned char* pixels) const
{
    stbi_image_free(pixels);
}

WindowIcon decode_window_icon(std::span<const std::span<const unsigned char>> files)
{
    WindowIcon icon;
    for (std::span<const unsigned char> file : files) {
        if (file.size() > INT_MAX) continue;
        int width = 0;
        int height = 0;
        int channels = 0;
        // The 4 forces four bytes per pixel, whatever count `channels` reports.
        unsigned char* rgba =
            stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 4);
        if (rgba == nullptr) continue;
        icon.pixels.emplace_back(rgba);
        // Borrows the pixels owned above; growing either vector leaves their address unchanged.
        icon.images.push_back({.width = width, .height = height, .rgba = rgba});
    }
    return icon;
}
