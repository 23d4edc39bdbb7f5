// Texture loading: image files from data/ to premultiplied RGBA GL textures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gl_functions.h"

void delete_texture_name(GLuint name);
using TextureHandle = GlNameHandle<delete_texture_name>;

// A GL texture with premultiplied RGBA texels and its size in pixels.
// Valid when handle.name != 0; width and height are set only then.
struct Texture {
    TextureHandle handle;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Folder every texture file name is joined to: UTF-8, ending in '/'. It is
// data/ in the working directory until start-up has found the folder to use.
extern std::string data_folder;

// Loads <data_folder><file_name> as a premultiplied RGBA texture, left bound to
// GL_TEXTURE_2D. A file that cannot be opened or decoded gives name 0 and
// leaves no GL name behind.
Texture load_texture(std::string_view file_name);

// c * a / 255, truncated: the premultiplication of one channel.
inline std::uint8_t premultiply_channel(std::uint8_t c, std::uint8_t a)
{
    return static_cast<std::uint8_t>(static_cast<unsigned>(c) * a / 255u);
}
