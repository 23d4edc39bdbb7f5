// Writing PNG files for tests: chunks with their CRCs, and image data that inflates far beyond its header.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

// Header-only, so that the headless and the real-window suites share it.

inline void put_u32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xffu);
}

inline void put_chunk(std::string& out, std::string_view type, std::string_view data)
{
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type) + std::string(data);
    out += body;
    put_u32(out, static_cast<std::uint32_t>(
                     crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

constexpr std::string_view png_signature{"\x89PNG\r\n\x1a\n", 8};

// IHDR contents: deflate, adaptive filtering.
inline std::string png_header(std::uint32_t width, std::uint32_t height, int bit_depth, int color_type,
                              bool interlaced)
{
    std::string header;
    put_u32(header, width);
    put_u32(header, height);
    header += static_cast<char>(bit_depth);
    header += static_cast<char>(color_type);
    header += std::string(2, '\0');
    header += static_cast<char>(interlaced ? 1 : 0);
    return header;
}

// The signature, IHDR, one IDAT chunk, IEND.
inline std::string png_file(std::string_view header, std::string_view image_data)
{
    std::string file(png_signature);
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", image_data);
    put_chunk(file, "IEND", "");
    return file;
}

// An 8-bit grey PNG of the given size, every pixel mid-grey.
inline std::string grey_png(std::uint32_t width, std::uint32_t height)
{
    std::string row = '\0' + std::string(width, '\x80');  // filter 0, then the pixels
    std::string rows;
    for (std::uint32_t y = 0; y < height; ++y) rows += row;
    std::string data(compressBound(static_cast<uLong>(rows.size())), '\0');
    auto length = static_cast<uLongf>(data.size());
    compress(reinterpret_cast<Bytef*>(data.data()), &length, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    data.resize(length);

    return png_file(png_header(width, height, 8, 0, false), data);
}

// An 8-bit RGBA PNG of the given size whose one IDAT chunk is a valid zlib
// stream of `inflated_mib` MiB of zeros. One MiB is deflated once, ending on
// a full flush so that it refers to nothing before it, and repeated: some
// 1037 bytes per MiB, so a file of 2.4 MB inflates to 2.4 GB.
inline std::string inflation_bomb(std::uint32_t width, std::uint32_t height, std::uint32_t inflated_mib)
{
    constexpr std::size_t mib = 1u << 20;
    std::string zeros(mib, '\0');
    std::string block(mib, '\0');
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(block.data());
    stream.avail_out = static_cast<uInt>(block.size());
    deflate(&stream, Z_FULL_FLUSH);
    block.resize(block.size() - stream.avail_out);
    deflateEnd(&stream);

    std::string data = "\x78\xda";  // zlib header: deflate, 32 KiB window, best compression
    data.reserve(data.size() + block.size() * inflated_mib + 6);
    for (std::uint32_t i = 0; i < inflated_mib; ++i) data += block;
    data += std::string("\x03\x00", 2);  // a last, empty block of fixed codes
    // Adler-32 of n zeros: the sum stays 1, the sum of sums is n.
    std::uint64_t length = static_cast<std::uint64_t>(inflated_mib) * mib;
    put_u32(data, static_cast<std::uint32_t>(length % 65521 << 16 | 1));

    return png_file(png_header(width, height, 8, 6, false), data);
}
