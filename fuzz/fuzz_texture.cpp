// Fuzz target: loading a texture from arbitrary file contents.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <stb_image.h>

#include "base/check.h"
#include "base/native_path.h"
#include "render/texture.h"
#include "support/fake_gl.h"
#include "support/temp_folder.h"

namespace {

constexpr const char* input_name = "input";

// A header of a few bytes can ask for a picture of hundreds of megabytes,
// which the decoder then fills in whether the file has the data or not:
// such inputs measure only the decoder's speed and are left out.
constexpr long long max_pixels = 1 << 20;

bool too_large(const std::uint8_t* data, std::size_t size)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    if (size > 1u << 30) return true;
    // A top-down BMP reports a negative height.
    return stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels) != 0 &&
           std::llabs(width) * std::llabs(height) > max_pixels;
}

// A temporary folder that load_texture reads the input from. Removed at exit.
struct DataFolder {
    TempFolder folder{"fuzz_texture."};
    std::string path = utf8_path(folder.path) + "/";  // as load_texture takes it

    DataFolder() { CHECK(!folder.path.empty()); }
};

void write_input(const DataFolder& folder, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(data_path(folder.path, input_name).c_str(), "wb");
    CHECK(file != nullptr);
    std::size_t written = size == 0 ? 0 : std::fwrite(data, 1, size, file);
    int closed = std::fclose(file);
    CHECK(written == size && closed == 0);
}

// What a loaded texture promises: its size, one upload of exactly its
// pixels to its own name, and premultiplied texels (no channel above alpha).
void check_loaded(const FakeGl& fake, const Texture& texture)
{
    CHECK(texture.width > 0 && texture.height > 0);
    CHECK(fake.live_textures.count(texture.handle.name) == 1);
    CHECK(fake.texture_uploads.size() == 1);
    const FakeGl::TextureUpload& upload = fake.texture_uploads.front();
    CHECK(upload.texture == texture.handle.name);
    CHECK(upload.width == texture.width && upload.height == texture.height);
    CHECK(upload.pixels.size() == static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.height) * 4);
    for (std::size_t i = 0; i < upload.pixels.size(); i += 4) {
        const unsigned char* texel = &upload.pixels[i];
        CHECK(texel[0] <= texel[3] && texel[1] <= texel[3] && texel[2] <= texel[3]);
    }
}

} // namespace

// load_texture of a file whose contents are the input, through the fake GL.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const DataFolder folder;
    if (too_large(data, size)) return 0;
    write_input(folder, data, size);
    FakeGl fake;
    {
        std::optional<Texture> texture = load_texture(folder.path, input_name);
        if (texture)
            check_loaded(fake, *texture);
        else
            CHECK(fake.texture_uploads.empty());
    }
    // Loaded or not, no GL name outlives the Texture.
    CHECK(fake.live_textures.empty());
    CHECK(fake.bad_deletes == 0);
    return 0;
}
