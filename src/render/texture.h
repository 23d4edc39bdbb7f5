// Texture loading: image files to premultiplied RGBA GL textures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gl/gl_functions.h"

void delete_texture_name(GLuint name);
using TextureHandle = GlNameHandle<delete_texture_name>;

// A GL texture with premultiplied RGBA texels and its size in pixels; none
// (name 0, no size) in a buffer that has not been given one.
struct Texture {
    TextureHandle handle;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The filters of the texture bound to GL_TEXTURE_2D, for pictures drawn
// smaller and larger than it, and its edges clamped (no texel of the far
// side bleeds in).
void set_texture_sampling(GLint minifying, GLint magnifying);

// The path of an image file: its folder (UTF-8, ending in '/') joined with
// its name. The one place that joins them, for the loader and for its
// messages alike.
std::string data_path(std::string_view folder, std::string_view file_name);

// Far larger than any sprite sheet, and larger than many GL implementations
// take; the GL's own limit applies too when it is lower.
constexpr long long max_texture_side = 8192;
// Files larger than this are refused unread.
constexpr std::size_t max_image_file_bytes = 64u << 20;

// Loads data_path(folder, file_name) as a premultiplied RGBA texture, left bound
// to GL_TEXTURE_2D. The file is read once into memory and decoded from there.
// None, with no GL name left behind, when the file is not a regular file,
// is over max_image_file_bytes, cannot be decoded, has a side over
// max_texture_side or GL_MAX_TEXTURE_SIZE, is a PNG whose image data would
// inflate beyond its size, or when the GL reports an error for the upload.
std::optional<Texture> load_texture(std::string_view folder, std::string_view file_name);

// c * a / 255, truncated: the premultiplication of one channel.
inline std::uint8_t premultiply_channel(std::uint8_t c, std::uint8_t a)
{
    return static_cast<std::uint8_t>(static_cast<unsigned>(c) * a / 255u);
}
