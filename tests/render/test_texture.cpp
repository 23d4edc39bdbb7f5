// Tests of texture loading: decoding, premultiplying, uploading, failing cleanly.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "render/png_check.h"
#include "render/texture.h"
#include "support/fake_gl.h"
#include "support/png_writer.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::string;
using Rgba = std::array<std::uint8_t, 4>;

// Byte offsets in a PNG made by encode_png without palette: the CRC of
// IHDR, and the NLEN of the first stored block in IDAT. The CRC of IDAT
// ends 13 bytes before the end of the file, ahead of the IEND chunk.
constexpr std::size_t ihdr_crc_offset = 29;
constexpr std::size_t first_block_nlen_offset = 46;

Bytes with_flipped_byte(Bytes bytes, std::size_t offset)
{
    bytes[offset] = static_cast<char>(~bytes[offset]);
    return bytes;
}

// The worked examples of premultiplication, pixel as in the file and as
// it must reach the texture.
struct PixelExample {
    Rgba file;
    Rgba stored;
};
const PixelExample pixel_examples[] = {
    {{200, 100, 50, 128}, {100, 50, 25, 128}},
    {{1, 1, 1, 254}, {0, 0, 0, 254}},
    {{255, 255, 255, 1}, {1, 1, 1, 1}},
    {{17, 99, 230, 255}, {17, 99, 230, 255}},
    {{90, 180, 45, 0}, {0, 0, 0, 0}},
};
constexpr auto example_count = static_cast<std::uint32_t>(std::size(pixel_examples));

Bytes stored_examples()
{
    Bytes pixels;
    for (const PixelExample& e : pixel_examples) pixels.append(e.stored.begin(), e.stored.end());
    return pixels;
}

// The same examples as grey + alpha, which stores each grey value the way
// the examples store their red channel.
Bytes stored_grey_examples()
{
    Bytes pixels;
    for (const PixelExample& e : pixel_examples) {
        pixels.append(3, static_cast<char>(e.stored[0]));
        pixels += static_cast<char>(e.stored[3]);
    }
    return pixels;
}

std::vector<std::uint16_t> example_samples(int color_type, std::uint16_t scale)
{
    std::vector<std::uint16_t> samples;
    for (const PixelExample& e : pixel_examples) {
        if (color_type == 4) {
            samples.push_back(static_cast<std::uint16_t>(e.file[0] * scale));
            samples.push_back(static_cast<std::uint16_t>(e.file[3] * scale));
        } else {
            for (std::uint8_t channel : e.file)
                samples.push_back(static_cast<std::uint16_t>(channel * scale));
        }
    }
    return samples;
}

// The worked examples as an 8-bit RGBA PNG, one row.
Bytes examples_png()
{
    return encode_png({example_count, 1, 8, 6, example_samples(6, 1)});
}

Bytes pixel_bytes(std::initializer_list<Rgba> pixels)
{
    Bytes out;
    for (const Rgba& p : pixels) out.append(p.begin(), p.end());
    return out;
}

// A 9 x 7 RGB picture: wide and tall enough that all seven passes hold pixels.
constexpr std::uint32_t pattern_w = 9;
constexpr std::uint32_t pattern_h = 7;
Rgba pattern_pixel(std::uint32_t x, std::uint32_t y)
{
    return {static_cast<std::uint8_t>(x * 25 + y), static_cast<std::uint8_t>(y * 35 + 3),
            static_cast<std::uint8_t>((x * y * 11) & 0xffu), 255};
}

Png interlaced_pattern()
{
    Png png{pattern_w, pattern_h, 8, 2, {}, true};
    for (std::uint32_t y = 0; y < pattern_h; ++y)
        for (std::uint32_t x = 0; x < pattern_w; ++x)
            for (std::size_t c = 0; c < 3; ++c) png.samples.push_back(pattern_pixel(x, y)[c]);
    return png;
}

Bytes pattern_pixels()
{
    Bytes out;
    for (std::uint32_t y = 0; y < pattern_h; ++y)
        for (std::uint32_t x = 0; x < pattern_w; ++x) {
            Rgba p = pattern_pixel(x, y);
            out.append(p.begin(), p.end());
        }
    return out;
}

Png palette_png()
{
    // Index 5 lies past the transparency entries, so it is opaque.
    Png png{3, 2, 8, 3, {0, 1, 2, 3, 4, 5}};
    for (const PixelExample& e : pixel_examples) {
        png.palette.append(e.file.begin(), e.file.begin() + 3);
        png.transparency += static_cast<char>(e.file[3]);
    }
    png.palette += "\x0b\x16\x21";
    return png;
}

// Runs each test in a fresh temporary folder, the working folder, holding
// an empty data/ that the tests load from.
class TextureLoad : public testing::Test {
protected:
    std::filesystem::path game_data = std::filesystem::absolute(SHIELDFALL_SOURCE_DIR "/data");
    TempFolder folder{"shieldfall-texture-"};
    std::filesystem::path directory = folder.path;
    WorkingFolder working{directory};
    FakeGl fake;

    TextureLoad() { std::filesystem::create_directory("data"); }

    static void write_file(const std::filesystem::path& path, std::string_view bytes)
    {
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    GLuint generated_name() const
    {
        auto generated = fake.calls_named("glGenTextures");
        return generated.empty() ? 0 : static_cast<GLuint>(generated.front()->args[1]);
    }

    // The pixels of the only upload, as a byte string.
    Bytes uploaded_pixels() const
    {
        std::size_t uploads = fake.texture_uploads.size();
        if (uploads != 1) return "(" + std::to_string(uploads) + " uploads)";
        const auto& pixels = fake.texture_uploads.front().pixels;
        return Bytes(pixels.begin(), pixels.end());
    }

    void expect_loaded(const std::optional<Texture>& loaded, std::int32_t width, std::int32_t height) const
    {
        ASSERT_TRUE(loaded.has_value());
        const Texture& texture = *loaded;
        EXPECT_NE(texture.handle.name, 0u);
        EXPECT_EQ(texture.handle.name, generated_name());
        EXPECT_EQ(texture.width, width);
        EXPECT_EQ(texture.height, height);
        EXPECT_EQ(fake.live_textures, std::set<GLuint>{texture.handle.name});
        EXPECT_EQ(fake.bound_texture, texture.handle.name);
        EXPECT_EQ(fake.count("glDeleteTextures"), 0u);
    }

    void expect_nothing_left(const std::optional<Texture>& texture) const
    {
        EXPECT_FALSE(texture.has_value());
        EXPECT_EQ(fake.count("glGenTextures"), 1u);
        EXPECT_EQ(fake.count("glTexImage2D"), 0u);
        EXPECT_TRUE(fake.live_textures.empty());
        EXPECT_EQ(fake.bad_deletes, 0);
    }
};

TEST_F(TextureLoad, CallsInOrderWithTheirArguments)
{
    write_file("data/a.png", examples_png());
    std::optional<Texture> texture = load_texture("data/", "a.png");
    GLuint name = generated_name();
    ASSERT_NE(name, 0u);

    std::vector<FakeGl::Call> expected = {
        {"glGenTextures", {1, name}, {}},
        {"glBindTexture", {GL_TEXTURE_2D, name}, {}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}, {}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}, {}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}, {}},
        {"glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}, {}},
        {"glGetIntegerv", {GL_MAX_TEXTURE_SIZE}, {}},
        {"glTexImage2D", {GL_TEXTURE_2D, 0, GL_RGBA8, example_count, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE}, {}},
        {"glGetError", {}, {}},
    };
    EXPECT_EQ(fake.calls, expected);
    ASSERT_EQ(fake.texture_uploads.size(), 1u);
    EXPECT_EQ(fake.texture_uploads[0].texture, name);
    expect_loaded(texture, static_cast<std::int32_t>(example_count), 1);
}

TEST_F(TextureLoad, PremultipliesTheWorkedExamples)
{
    write_file("data/a.png", examples_png());
    std::optional<Texture> texture = load_texture("data/", "a.png");
    EXPECT_EQ(uploaded_pixels(), stored_examples());
}

// Every colour value under every alpha, one alpha per row: the stored value
// is the integer quotient of c * a by 255, alpha stays, and row 0 of the
// upload is the file's top row.
TEST_F(TextureLoad, PremultipliesEveryValueUnderEveryAlphaRowsTopFirst)
{
    std::vector<std::uint8_t> pixels;
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            for (int v : {c, 255 - c, c ^ 0x5a, a}) pixels.push_back(static_cast<std::uint8_t>(v));
    Png png{256, 256, 8, 6, {pixels.begin(), pixels.end()}};
    write_file("data/all.png", encode_png(png));

    std::optional<Texture> texture = load_texture("data/", "all.png");
    ASSERT_EQ(fake.texture_uploads.size(), 1u);
    const auto& stored = fake.texture_uploads[0].pixels;
    ASSERT_EQ(stored.size(), pixels.size());
    for (std::size_t i = 0; i < stored.size(); i += 4) {
        unsigned alpha = pixels[i + 3];
        ASSERT_EQ(stored[i + 3], alpha) << "pixel " << i / 4;
        for (std::size_t k = 0; k < 3; ++k) {
            unsigned product = pixels[i + k] * alpha;
            ASSERT_LE(stored[i + k] * 255u, product) << "pixel " << i / 4 << " channel " << k;
            ASSERT_GT((stored[i + k] + 1u) * 255u, product) << "pixel " << i / 4 << " channel " << k;
        }
    }
}

Bytes hex_bytes(std::string_view hex)
{
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

struct DecodableCase {
    std::string label;
    Bytes file;
    std::int32_t width, height;
    Bytes pixels;  // RGBA as stored, premultiplied
};

// The pattern's size in grey samples of fewer than 8 bits, every level
// used; its pixels as loaded: each level scaled to 0..255.
Png grey_levels(int bit_depth, bool interlaced)
{
    Png png{pattern_w, pattern_h, bit_depth, 0, {}, interlaced};
    auto levels = static_cast<std::uint16_t>(1u << bit_depth);
    for (std::uint32_t i = 0; i < pattern_w * pattern_h; ++i)
        png.samples.push_back(static_cast<std::uint16_t>(i * 5 % levels));
    return png;
}

Bytes grey_level_pixels(const Png& png)
{
    unsigned scale = 255u / ((1u << png.bit_depth) - 1u);
    Bytes pixels;
    for (std::uint16_t sample : png.samples) {
        pixels.append(3, static_cast<char>(sample * scale));
        pixels += '\xff';
    }
    return pixels;
}

// Image data that inflates to more than the header's rows take: what a
// PNG may carry beyond them is bounded, in every layout of its rows.
struct DataLayout {
    const char* label;
    Png png;
    Bytes pixels;
};

std::vector<DataLayout> data_layouts()
{
    Png rgb{2, 1, 8, 2, {10, 20, 30, 250, 128, 0}};
    Png apple = rgb;
    apple.apple_cgbi = true;
    Png grey_1bit = grey_levels(1, true);
    Bytes rgb_pixels = pixel_bytes({{10, 20, 30, 255}, {250, 128, 0, 255}});
    return {
        {"RGB", rgb, rgb_pixels},
        {"interlaced", interlaced_pattern(), pattern_pixels()},
        {"grey 1-bit interlaced", grey_1bit, grey_level_pixels(grey_1bit)},
        {"raw deflate after CgBI", apple, rgb_pixels},
    };
}

Png with_extra_data(Png png, std::size_t extra)
{
    png.extra_data = extra;
    return png;
}

std::vector<DecodableCase> decodable_cases()
{
    Png grey{3, 1, 8, 0, {0, 77, 255}};
    Png grey16{3, 1, 16, 0, {0, 77 * 257, 65535}};
    Png rgb{2, 1, 8, 2, {10, 20, 30, 250, 128, 0}};
    Bytes greys = pixel_bytes({{0, 0, 0, 255}, {77, 77, 77, 255}, {255, 255, 255, 255}});
    Bytes rgb_pixels = pixel_bytes({{10, 20, 30, 255}, {250, 128, 0, 255}});
    Bytes rgb_file = encode_png(rgb);
    Bytes bad_crcs = with_flipped_byte(with_flipped_byte(rgb_file, ihdr_crc_offset), rgb_file.size() - 13);
    Png one_byte_chunks = rgb;
    one_byte_chunks.idat_size = 1;
    Png seven_byte_chunks = interlaced_pattern();
    seven_byte_chunks.idat_size = 7;
    Png palette_2bit{pattern_w, pattern_h, 2, 3, {}, true, "\x10\x20\x30\x40\x50\x60\x70\x80\x90\xa0\xb0\xc0"};
    Bytes palette_2bit_pixels;
    for (std::uint32_t i = 0; i < pattern_w * pattern_h; ++i) {
        palette_2bit.samples.push_back(static_cast<std::uint16_t>(i % 4));
        palette_2bit_pixels += palette_2bit.palette.substr(i % 4 * 3, 3) + '\xff';
    }
    std::vector<DecodableCase> cases = {
        {"RGBA 8-bit", examples_png(), example_count, 1, stored_examples()},
        {"RGBA 16-bit", encode_png({example_count, 1, 16, 6, example_samples(6, 257)}), example_count, 1,
         stored_examples()},
        {"grey", encode_png(grey), 3, 1, greys},
        {"grey 16-bit", encode_png(grey16), 3, 1, greys},
        {"grey + alpha", encode_png({example_count, 1, 8, 4, example_samples(4, 1)}), example_count, 1,
         stored_grey_examples()},
        {"palette", encode_png(palette_png()), 3, 2, stored_examples() + pixel_bytes({{11, 22, 33, 255}})},
        {"RGB", rgb_file, 2, 1, rgb_pixels},
        {"interlaced", encode_png(interlaced_pattern()), pattern_w, pattern_h, pattern_pixels()},
        // The decoder does not check CRCs.
        {"bad CRCs", bad_crcs, 2, 1, rgb_pixels},
        // A negative height in the header: rows stored top first.
        {"top-down BMP", hex_bytes("424d3a000000000000003600000028000000" "01000000ffffffff01001800"
                                   "000000000400000000000000000000000000000000000000" "30201000"),
         1, 1, pixel_bytes({{16, 32, 48, 255}})},
        {"grey 1-bit", encode_png(grey_levels(1, false)), pattern_w, pattern_h,
         grey_level_pixels(grey_levels(1, false))},
        {"grey 2-bit interlaced", encode_png(grey_levels(2, true)), pattern_w, pattern_h,
         grey_level_pixels(grey_levels(2, true))},
        {"grey 4-bit interlaced", encode_png(grey_levels(4, true)), pattern_w, pattern_h,
         grey_level_pixels(grey_levels(4, true))},
        {"palette 2-bit interlaced", encode_png(palette_2bit), pattern_w, pattern_h, palette_2bit_pixels},
        // The zlib header split over two chunks, and a stream over many.
        {"image data in chunks of one byte", encode_png(one_byte_chunks), 2, 1, rgb_pixels},
        {"interlaced data in chunks of seven bytes", encode_png(seven_byte_chunks), pattern_w, pattern_h,
         pattern_pixels()},
    };
    for (const DataLayout& layout : data_layouts()) {
        cases.push_back({layout.label, encode_png(layout.png), static_cast<std::int32_t>(layout.png.width),
                         static_cast<std::int32_t>(layout.png.height), layout.pixels});
        cases.push_back({layout.label + std::string(", data up to the margin past its rows"),
                         encode_png(with_extra_data(layout.png, png_data_margin)),
                         static_cast<std::int32_t>(layout.png.width), static_cast<std::int32_t>(layout.png.height),
                         layout.pixels});
    }
    return cases;
}

TEST_F(TextureLoad, DecodableFormatsLoadWithTheirPixels)
{
    for (const DecodableCase& c : decodable_cases()) {
        SCOPED_TRACE(c.label);
        write_file("data/image", c.file);
        fake.clear_record();
        std::optional<Texture> texture = load_texture("data/", "image");
        expect_loaded(texture, c.width, c.height);
        EXPECT_EQ(uploaded_pixels(), c.pixels);
    }
}

struct UndecodableCase {
    std::string label;
    Bytes file;
};

// A file of encode_png with its CgBI chunk moved from the front to just
// before IEND.
Bytes cgbi_moved_last(Bytes file)
{
    std::size_t cgbi_size = cgbi_chunk().size();
    Bytes moved = file.substr(0, 8) + file.substr(8 + cgbi_size, file.size() - 8 - cgbi_size - 12);
    return moved + cgbi_chunk() + file.substr(file.size() - 12);
}

std::vector<UndecodableCase> undecodable_cases()
{
    Png rgb{2, 2, 8, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    Bytes good = encode_png(rgb);
    std::vector<UndecodableCase> cases = {
        {"empty", ""},
        {"text", "This is not a picture, just words.\n"},
        {"signature only", good.substr(0, 8)},
        {"cut in the header", good.substr(0, 20)},
        {"cut in the pixel data", good.substr(0, good.size() - 20)},
        {"no image data", good.substr(0, 33) + good.substr(good.size() - 12)},
        {"corrupt deflate block", with_flipped_byte(good, first_block_nlen_offset)},
        {"zero width", encode_png({0, 2, 8, 2, {}})},
        {"bit depth 3", encode_png({2, 1, 3, 0, {1, 2}})},
        {"palette without PLTE", encode_png({2, 1, 8, 3, {0, 0}})},
        {"16-bit palette", encode_png({1, 1, 16, 3, {0}, false, "\x01\x02\x03"})},
        {"unknown colour type", encode_png({1, 1, 8, 5, {0}})},
        // One row of data under a header that promises eight.
        {"too few rows", encode_png({2, 1, 8, 2, {1, 2, 3, 4, 5, 6}}).replace(23, 1, "\x08")},
        // stb_image decodes this BMP of 0 x 0 pixels without an error.
        {"0 x 0 BMP", hex_bytes("424d460000000000000036000000280000000000000000000000010018000000"
                                "000000000000000000ff00000000ffffff00000000")},
        // 22 bytes of TGA header claiming an image of some 860 MB.
        {"huge TGA header", hex_bytes("3a000a00090000f900008700fdfffe082008e2e91e14")},
        // The decoder would allocate and fill all of it.
        {"1 x 1 PNG whose data inflates to 2.4 GB", inflation_bomb(1, 1, 2370)},
        // Read raw, the data might be a different stream from the one counted.
        {"CgBI after the image data", cgbi_moved_last(encode_png({1, 1, 8, 0, {9}, false, {}, {}, 0, 0, true}))},
    };
    for (const DataLayout& layout : data_layouts())
        cases.push_back({layout.label + std::string(", data a byte past the margin past its rows"),
                         encode_png(with_extra_data(layout.png, png_data_margin + 1))});
    return cases;
}

// The game's own sheets are deflate-compressed, unlike the files made here.
TEST_F(TextureLoad, GameFontSheetLoads)
{
    std::filesystem::copy_file(game_data / "font-8x8.png", "data/font-8x8.png");
    std::optional<Texture> font = load_texture("data/", "font-8x8.png");
    expect_loaded(font, 128, 48);
}

TEST_F(TextureLoad, UndecodableFilesGiveNoTextureAndLeaveNoName)
{
    for (const UndecodableCase& c : undecodable_cases()) {
        SCOPED_TRACE(c.label);
        write_file("data/bad.png", c.file);
        fake.clear_record();
        std::optional<Texture> texture = load_texture("data/", "bad.png");
        expect_nothing_left(texture);
        EXPECT_EQ(fake.calls.back(), (FakeGl::Call{"glDeleteTextures", {1, generated_name()}, {}}));
    }
}

// A header may claim any size: images wider or taller than 8192 pixels, or
// than the GL's own limit where that is lower, are refused before their
// pixels are decoded.
TEST_F(TextureLoad, SidesUpTo8192PixelsAndTheGlLimitLoad)
{
    struct Case {
        std::uint32_t width, height;
        GLint gl_limit;
        bool loads;
    };
    for (Case c : {Case{8192, 1, 16384, true}, Case{1, 8192, 16384, true}, Case{8193, 1, 16384, false},
                   Case{1, 8193, 16384, false}, Case{8192, 1, 8192, true}, Case{64, 1, 64, true},
                   Case{1, 64, 64, true}, Case{65, 1, 64, false}, Case{1, 65, 64, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " under a limit of " +
                     std::to_string(c.gl_limit));
        write_file("data/big.png", encode_png({c.width, c.height, 8, 0,
                                               std::vector<std::uint16_t>(c.width * c.height, 7)}));
        fake.clear_record();
        fake.max_texture_size = c.gl_limit;
        std::optional<Texture> texture = load_texture("data/", "big.png");
        if (c.loads)
            expect_loaded(texture, static_cast<std::int32_t>(c.width), static_cast<std::int32_t>(c.height));
        else
            expect_nothing_left(texture);
    }
}

// The GL may still refuse the pixels it is given, out of memory for one: the
// load fails like any other, and the error is taken with it.
TEST_F(TextureLoad, UploadTheGlRefusesGivesNoTextureAndLeavesNoName)
{
    constexpr GLenum gl_invalid_value = 0x0501;
    constexpr GLenum gl_out_of_memory = 0x0505;
    write_file("data/a.png", examples_png());
    for (GLenum error : {gl_invalid_value, gl_out_of_memory}) {
        SCOPED_TRACE(error);
        fake.clear_record();
        fake.pending_errors = {error};
        std::optional<Texture> texture = load_texture("data/", "a.png");
        EXPECT_FALSE(texture.has_value());
        EXPECT_EQ(fake.texture_uploads.size(), 1u);
        EXPECT_TRUE(fake.live_textures.empty());
        EXPECT_EQ(fake.calls.back(), (FakeGl::Call{"glDeleteTextures", {1, generated_name()}, {}}));
        EXPECT_TRUE(fake.pending_errors.empty());
    }
    fake.clear_record();
    expect_loaded(load_texture("data/", "a.png"), static_cast<std::int32_t>(example_count), 1);
}

TEST_F(TextureLoad, MissingFileGivesNoTextureAndLeavesNoName)
{
    std::optional<Texture> texture = load_texture("data/", "missing.png");
    expect_nothing_left(texture);
}

// Only a regular file is read. Anything else in its place is refused before
// a byte of it is read, and at once: opening a FIFO without a writer would
// otherwise wait for one forever.
TEST_F(TextureLoad, WhatIsNotARegularFileGivesNoTexture)
{
    std::filesystem::create_directory("data/folder.png");
    std::vector<std::string> names = {"folder.png"};
#ifdef _WIN32
    names.push_back("NUL");  // the null device, in every folder
#else
    ASSERT_EQ(mkfifo("data/fifo.png", 0600), 0);
    for (const char* device : {"/dev/zero", "/dev/null", "/dev/urandom"}) {
        std::string link = std::string(device).substr(5) + ".png";
        std::filesystem::create_symlink(device, "data/" + link);
        names.push_back(link);
    }
    std::filesystem::create_directory_symlink("folder.png", "data/folder-link.png");
    std::filesystem::create_symlink("fifo.png", "data/fifo-link.png");
    names.insert(names.end(), {"fifo.png", "folder-link.png", "fifo-link.png"});
#endif
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        fake.clear_record();
        std::optional<Texture> texture = load_texture("data/", name);
        expect_nothing_left(texture);
    }
}

#ifndef _WIN32
// An image arriving through a pipe might differ from one read to the next;
// it is not read at all, not even in part.
TEST_F(TextureLoad, FifoHoldingAnImageIsRefusedUnread)
{
    ASSERT_EQ(mkfifo("data/stream.png", 0600), 0);
    int reader = open("data/stream.png", O_RDONLY | O_NONBLOCK);
    int writer = open("data/stream.png", O_WRONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_GE(writer, 0);
    Bytes stream = encode_png({16, 16, 8, 0, std::vector<std::uint16_t>(256, 7)}) +
                   encode_png({16385, 1, 8, 0, std::vector<std::uint16_t>(16385, 7)});
    ASSERT_EQ(write(writer, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));

    std::optional<Texture> texture = load_texture("data/", "stream.png");
    expect_nothing_left(texture);

    Bytes left(stream.size() + 1, '\0');
    EXPECT_EQ(read(reader, left.data(), left.size()), static_cast<ssize_t>(stream.size()));
    close(writer);
    close(reader);
}

TEST_F(TextureLoad, SymbolicLinkToAnImageLoads)
{
    write_file("elsewhere/a.png", encode_png({1, 1, 8, 0, {9}}));
    std::filesystem::create_symlink(directory / "elsewhere/a.png", "data/a.png");
    expect_loaded(load_texture("data/", "a.png"), 1, 1);
}
#endif

// Files are read whole into memory, up to a bound; a larger one is refused
// unread. The zeros that pad the image are never decoded.
TEST_F(TextureLoad, FilesUpTo64MiBLoad)
{
    for (std::uintmax_t size : {std::uintmax_t{max_image_file_bytes}, std::uintmax_t{max_image_file_bytes} + 1}) {
        SCOPED_TRACE(size);
        write_file("data/padded.png", encode_png({1, 1, 8, 0, {9}}));
        std::filesystem::resize_file("data/padded.png", size);
        fake.clear_record();
        std::optional<Texture> texture = load_texture("data/", "padded.png");
        if (size <= max_image_file_bytes)
            expect_loaded(texture, 1, 1);
        else
            expect_nothing_left(texture);
    }
}

TEST_F(TextureLoad, NameWithANulByteOpensNoShorterName)
{
    write_file("data/a.png", encode_png({1, 1, 8, 0, {9}}));
    std::optional<Texture> texture = load_texture("data/", std::string_view("a.png\0.bak", 10));
    expect_nothing_left(texture);
}

TEST_F(TextureLoad, NamesAreReadFromTheDataFolder)
{
    auto one_pixel = [](std::uint16_t grey) { return encode_png({1, 1, 8, 0, {grey}}); };
    write_file("font-8x8.png", one_pixel(1));
    write_file("data/font-8x8.png", one_pixel(2));
    write_file("data/a.png", one_pixel(3));
    write_file("data/sub/a.png", one_pixel(4));

    std::optional<Texture> font = load_texture("data/", "font-8x8.png");
    std::optional<Texture> nested = load_texture("data/", "sub/a.png");

    ASSERT_EQ(fake.texture_uploads.size(), 2u);
    EXPECT_EQ(fake.texture_uploads[0].pixels, (std::vector<unsigned char>{2, 2, 2, 255}));
    EXPECT_EQ(fake.texture_uploads[1].pixels, (std::vector<unsigned char>{4, 4, 4, 255}));
}

TEST_F(TextureLoad, TextureMovedOverAnotherDeletesTheOld)
{
    write_file("data/a.png", encode_png({1, 1, 8, 0, {9}}));
    write_file("data/b.png", encode_png({2, 1, 8, 0, {9, 9}}));
    Texture held = load_texture("data/", "a.png").value();
    GLuint first = held.handle.name;

    held = load_texture("data/", "b.png").value();

    EXPECT_NE(held.handle.name, first);
    EXPECT_EQ(held.width, 2);
    EXPECT_EQ(fake.live_textures, std::set<GLuint>{held.handle.name});
    EXPECT_EQ(fake.calls.back(), (FakeGl::Call{"glDeleteTextures", {1, first}, {}}));
    EXPECT_EQ(fake.bad_deletes, 0);
}

// Handles over names made by the fake, without files.
class TextureHandleMoves : public testing::Test {
protected:
    FakeGl fake;

    static GLuint new_name()
    {
        GLuint name = 0;
        gl.glGenTextures(1, &name);
        return name;
    }
};

TEST_F(TextureHandleMoves, HandleDeletesItsNameWhenItGoes)
{
    {
        TextureHandle empty;
        TextureHandle owner(new_name());
    }
    EXPECT_TRUE(fake.live_textures.empty());
    EXPECT_EQ(fake.count("glDeleteTextures"), 1u);
    EXPECT_EQ(fake.bad_deletes, 0);
}

TEST_F(TextureHandleMoves, MoveConstructionHandsTheNameOver)
{
    GLuint name = new_name();
    TextureHandle source(name);
    {
        TextureHandle target(std::move(source));
        EXPECT_EQ(target.name, name);
        EXPECT_EQ(source.name, 0u);
    }
    EXPECT_TRUE(fake.live_textures.empty());
    EXPECT_EQ(fake.bad_deletes, 0);
}

TEST_F(TextureHandleMoves, MoveAssignmentDeletesTheTargetsFormerName)
{
    GLuint kept = new_name();
    GLuint former = new_name();
    TextureHandle target(former);
    {
        TextureHandle source(kept);
        target = std::move(source);
        // At once, not when the moved-from handle goes.
        EXPECT_EQ(target.name, kept);
        EXPECT_EQ(source.name, 0u);
        EXPECT_EQ(fake.live_textures, std::set<GLuint>{kept});
        EXPECT_EQ(fake.calls.back(), (FakeGl::Call{"glDeleteTextures", {1, former}, {}}));
    }
    EXPECT_EQ(fake.live_textures, std::set<GLuint>{kept});
    EXPECT_EQ(fake.count("glDeleteTextures"), 1u);
    EXPECT_EQ(fake.bad_deletes, 0);
}

TEST_F(TextureHandleMoves, MoveAssignmentToItselfKeepsTheName)
{
    GLuint name = new_name();
    TextureHandle handle(name);
    TextureHandle& same = handle;
    handle = std::move(same);
    EXPECT_EQ(handle.name, name);
    EXPECT_EQ(fake.live_textures, std::set<GLuint>{name});
    EXPECT_EQ(fake.count("glDeleteTextures"), 0u);
}

TEST_F(TextureHandleMoves, TextureMoveCopiesTheSize)
{
    Texture source;
    source.handle = TextureHandle(new_name());
    source.width = 64;
    source.height = 32;
    Texture target;
    target.handle = TextureHandle(new_name());
    GLuint name = source.handle.name;

    target = std::move(source);

    EXPECT_EQ(target.handle.name, name);
    EXPECT_EQ(target.width, 64);
    EXPECT_EQ(target.height, 32);
    Texture constructed(std::move(target));
    EXPECT_EQ(constructed.handle.name, name);
    EXPECT_EQ(target.handle.name, 0u);
}

TEST_F(TextureHandleMoves, EveryNameIsDeletedOnceWhenTheOwnersGo)
{
    {
        std::vector<Texture> textures(6);
        for (Texture& t : textures) t.handle = TextureHandle(new_name());
        for (std::size_t i = 1; i < textures.size(); ++i) textures[i - 1] = std::move(textures[i]);
        textures.erase(textures.begin() + 2);
    }
    EXPECT_TRUE(fake.live_textures.empty());
    EXPECT_EQ(fake.count("glDeleteTextures"), 6u);
    EXPECT_EQ(fake.bad_deletes, 0);
}

} // namespace
