// Loading a texture: the file decoded with stb_image, premultiplied, uploaded.
#include "texture.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <stb_image.h>

#include "data_folder.h"
#include "native_path.h"

std::string data_folder{data_folder_name};

void delete_texture_name(GLuint name)
{
    gl.glDeleteTextures(1, &name);
}

namespace {

struct PixelsFree {
    void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};
using Pixels = std::unique_ptr<unsigned char, PixelsFree>;

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Larger than any sprite sheet, and than many GL implementations take. A few
// header bytes can claim an image of gigabytes, which is refused before any
// pixel is decoded.
constexpr long long max_texture_side = 8192;

// The size as the file's header gives it, before decoding. The height is
// negative in a BMP stored top row first.
bool usable_header_size(int width, int height)
{
    long long rows = std::llabs(height);
    return width > 0 && rows > 0 && width <= max_texture_side && rows <= max_texture_side;
}

// RGBA rows from the top, whatever channels the file has; null when the
// file cannot be opened or decoded, or its size is unusable (stb_image
// decodes a BMP of 0 x 0 pixels without complaint).
Pixels decode_rgba(const std::string& path, int& width, int& height)
{
    // fopen would stop at a NUL byte and open some other, shorter name.
    if (path.find('\0') != std::string::npos) return nullptr;
    std::unique_ptr<std::FILE, FileClose> file(open_file_to_read(path));
    if (!file) return nullptr;
    int channels = 0;
    // Reads the header only and leaves the file where it was.
    if (!stbi_info_from_file(file.get(), &width, &height, &channels) || !usable_header_size(width, height))
        return nullptr;
    return Pixels(stbi_load_from_file(file.get(), &width, &height, &channels, 4));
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

Texture load_texture(std::string_view file_name)
{
    Texture result;
    std::string path = data_folder + std::string(file_name);

    // Owned from the moment it exists, so every way out deletes it unless
    // it has been handed to the result.
    TextureHandle generated;
    gl.glGenTextures(1, &generated.name);
    gl.glBindTexture(GL_TEXTURE_2D, generated.name);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    int width = 0;
    int height = 0;
    Pixels pixels = decode_rgba(path, width, height);
    if (pixels) {
        premultiply(pixels.get(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(GL_RGBA8), width, height, 0, GL_RGBA,
                        GL_UNSIGNED_BYTE, pixels.get());
        result.handle = static_cast<TextureHandle&&>(generated);
        result.width = width;
        result.height = height;
    }
    return result;
}
