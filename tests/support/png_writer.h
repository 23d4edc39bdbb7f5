// Writing PNG files for tests: chunks with their CRCs, scanlines of any format, stored or deflated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The one PNG writer of the tests, headless and real-window alike, so that
// they can make the variants the game's own images never use: any colour
// type and bit depth, a palette, Adam7, image data in stored deflate blocks at
// known offsets, data that inflates far beyond its header.

constexpr std::string_view png_signature{"\x89PNG\r\n\x1a\n", 8};

void put_u32(std::string& out, std::uint32_t value);
void put_chunk(std::string& out, std::string_view type, std::string_view data);

// IHDR contents: deflate, adaptive filtering.
std::string png_header(std::uint32_t width, std::uint32_t height, int bit_depth, int color_type, bool interlaced);

// The signature, IHDR, one IDAT chunk, IEND.
std::string png_file(std::string_view header, std::string_view image_data);

// An 8-bit grey PNG of the given size, every pixel mid-grey.
std::string grey_png(std::uint32_t width, std::uint32_t height);

// An 8-bit RGBA PNG of the given size whose one IDAT chunk is a valid zlib
// stream of `inflated_mib` MiB of zeros. One MiB is deflated once, ending on
// a full flush so that it refers to nothing before it, and repeated: some
// 1037 bytes per MiB, so a file of 2.4 MB inflates to 2.4 GB.
std::string inflation_bomb(std::uint32_t width, std::uint32_t height, std::uint32_t inflated_mib);

// A zlib stream of stored (uncompressed) deflate blocks.
std::string zlib_stored(std::string_view raw);

struct Png {
    std::uint32_t width;
    std::uint32_t height;
    int bit_depth;   // 1, 2, 4, 8 or 16 for the samples written
    int color_type;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    std::vector<std::uint16_t> samples;  // row by row, pixel by pixel
    bool interlaced = false;
    std::string palette = {};       // PLTE contents
    std::string transparency = {};  // tRNS contents
    std::size_t extra_data = 0;  // zero bytes after the scanlines, which the decoder ignores
    std::size_t idat_size = 0;   // bytes of image data per IDAT chunk; 0: all in one
    bool apple_cgbi = false;     // a CgBI chunk first, and raw deflate data without zlib's wrapping
};

// What Apple's tools put first in the PNGs of an iPhone app: a flag that
// the image data is raw deflate.
std::string cgbi_chunk();

// The file: the signature, IHDR, PLTE and tRNS when given, the scanlines
// (filter 0) in stored deflate blocks in one IDAT chunk or pieces of
// idat_size, IEND.
std::string encode_png(const Png& png);
