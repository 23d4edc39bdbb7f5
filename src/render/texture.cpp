// Loading a texture: the file read once, checked, decoded from memory, premultiplied, uploaded.
#include "render/texture.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <stb_image.h>

#include "base/file_read.h"
#include "render/png_check.h"

namespace {

struct PixelsFree {
    void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};
using Pixels = std::unique_ptr<unsigned char, PixelsFree>;

// Both sides within max_side. A few header bytes can claim an image of
// gigabytes, which is refused before any pixel is decoded.
bool usable_size(int width, int height, long long max_side)
{
    // A BMP stored top row first reports a negative height in its header.
    long long rows = std::llabs(height);
    return width > 0 && rows > 0 && width <= max_side && rows <= max_side;
}

// RGBA rows from the top, whatever channels the file has; null when the
// bytes cannot be decoded or the size, in the header or as decoded, is
// unusable (stb_image decodes a BMP of 0 x 0 pixels without complaint).
Pixels decode_rgba(std::span<const std::uint8_t> file, long long max_side, int& width, int& height)
{
    int channels = 0;
    auto length = static_cast<int>(file.size());
    if (!stbi_info_from_memory(file.data(), length, &width, &height, &channels) ||
        !usable_size(width, height, max_side) || !png_data_fits_header(file))
        return nullptr;
    Pixels pixels(stbi_load_from_memory(file.data(), length, &width, &height, &channels, 4));
    if (!usable_size(width, height, max_side)) return nullptr;
    return pixels;
}

void premultiply(unsigned char* rgba, std::size_t pixel_count)
{
    for (std::size_t i = 0; i < pixel_count; ++i, rgba += 4) {
        rgba[0] = premultiply_channel(rgba[0], rgba[3]);
        rgba[1] = premultiply_channel(rgba[1], rgba[3]);
        rgba[2] = premultiply_channel(rgba[2], rgba[3]);
    }
}

} // namespace

static_assert(max_image_file_bytes <= INT_MAX, "stb_image takes a file's length as an int");

std::string data_path(std::string_view folder, std::string_view file_name)
{
    return std::string(folder) + std::string(file_name);
}

void delete_texture_name(GLuint name)
{
    gl.glDeleteTextures(1, &name);
}

void set_texture_sampling(GLint minifying, GLint magnifying)
{
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minifying);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnifying);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

std::optional<Texture> load_texture(std::string_view folder, std::string_view file_name)
{
    // Owned from the moment it exists, so every way out deletes it unless
    // it has been handed to the result.
    TextureHandle generated;
    gl.glGenTextures(1, &generated.name);
    gl.glBindTexture(GL_TEXTURE_2D, generated.name);
    set_texture_sampling(GL_LINEAR, GL_LINEAR);
    GLint gl_max_side = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gl_max_side);

    // Read once: the size is checked in the same bytes that are decoded.
    std::optional<std::vector<std::uint8_t>> file = read_regular_file(data_path(folder, file_name), max_image_file_bytes);
    if (!file) return std::nullopt;
    int width = 0;
    int height = 0;
    Pixels pixels = decode_rgba(*file, std::min<long long>(gl_max_side, max_texture_side), width, height);
    file.reset();
    if (!pixels) return std::nullopt;

    premultiply(pixels.get(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(GL_RGBA8), width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels.get());
    // The GL may still refuse the pixels, out of memory for one: a failed load.
    if (gl.glGetError() != GL_NO_ERROR) return std::nullopt;
    return Texture{static_cast<TextureHandle&&>(generated), width, height};
}
