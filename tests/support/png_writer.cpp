// Writing PNG files for tests: chunks with their CRCs, scanlines of any format, stored or deflated.
#include "support/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <span>

// Builds PNG files in memory as strings, from big-endian numbers through framed chunks up to whole
// files. There are two ways to a file: grey_png and inflation_bomb compress with zlib and let
// png_file wrap the result, while encode_png lays out scanlines of any format itself and puts them
// in stored blocks. The writers append to the string they are given, so the order of calls is the
// order of bytes in the file.
void put_u32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xffu);
}

// The length counts the data alone, but the CRC covers type and data together, which is why they
// are joined first. The type must be four characters long.
void put_chunk(std::string& out, std::string_view type, std::string_view data)
{
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type) + std::string(data);
    out += body;
    put_u32(out, static_cast<std::uint32_t>(
                     crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

std::string png_header(std::uint32_t width, std::uint32_t height, int bit_depth, int color_type, bool interlaced)
{
    std::string header;
    put_u32(header, width);
    put_u32(header, height);
    header += static_cast<char>(bit_depth);
    header += static_cast<char>(color_type);
    // Two zero bytes, the compression method and the filter method, bring the header to its 13
    // bytes with the interlace flag after them.
    header += std::string(2, '\0');
    header += static_cast<char>(interlaced ? 1 : 0);
    return header;
}

std::string png_file(std::string_view header, std::string_view image_data)
{
    std::string file(png_signature);
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", image_data);
    put_chunk(file, "IEND", "");
    return file;
}

std::string grey_png(std::uint32_t width, std::uint32_t height)
{
    std::string row = '\0' + std::string(width, '\x80');  // filter 0, then the pixels
    std::string rows;
    for (std::uint32_t y = 0; y < height; ++y) rows += row;
    // compressBound gives the worst case, so compress has room enough. `length` goes in as the
    // capacity and comes back as the bytes written, hence the resize below.
    std::string data(compressBound(static_cast<uLong>(rows.size())), '\0');
    auto length = static_cast<uLongf>(data.size());
    compress(reinterpret_cast<Bytef*>(data.data()), &length, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    data.resize(length);

    return png_file(png_header(width, height, 8, 0, false), data);
}

std::string inflation_bomb(std::uint32_t width, std::uint32_t height, std::uint32_t inflated_mib)
{
    constexpr std::size_t mib = 1u << 20;
    std::string zeros(mib, '\0');
    std::string block(mib, '\0');
    z_stream stream{};
    // Negative window bits give raw deflate without header or checksum, so that copies of the
    // block can be joined under one header and one checksum.
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(block.data());
    stream.avail_out = static_cast<uInt>(block.size());
    // A full flush ends on a byte boundary and does not mark the block as the last, so another
    // copy can follow directly.
    deflate(&stream, Z_FULL_FLUSH);
    block.resize(block.size() - stream.avail_out);
    deflateEnd(&stream);

    std::string data = "\x78\xda";  // zlib header: deflate, 32 KiB window, best compression
    // The 6 bytes are the empty last block (2) and the Adler-32 (4).
    data.reserve(data.size() + block.size() * inflated_mib + 6);
    for (std::uint32_t i = 0; i < inflated_mib; ++i) data += block;
    data += std::string("\x03\x00", 2);  // a last, empty block of fixed codes
    // Adler-32 of n zeros: the sum stays 1, the sum of sums is n.
    std::uint64_t length = static_cast<std::uint64_t>(inflated_mib) * mib;
    // `%` binds before `<<`, and `<<` before `|`. For one MiB, 1048576 % 65521 is 240, which gives
    // 0x00F00001.
    put_u32(data, static_cast<std::uint32_t>(length % 65521 << 16 | 1));

    return png_file(png_header(width, height, 8, 6, false), data);
}

namespace {

int channels_of(int color_type)
{
    switch (color_type) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    // Grey and palette images have a single sample per pixel.
    default: return 1;
    }
}

// The first column and row of a pass, then its steps between columns and rows.
struct Pass {
    std::uint32_t x0, y0, dx, dy;
};
constexpr Pass whole_image[] = {{0, 0, 1, 1}};
constexpr Pass adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// One row of a pass: samples of fewer than 8 bits packed from the high bit
// down, the row padded to whole bytes.
struct RowWriter {
    std::string& raw;
    int bit_depth;
    // 8 means that no byte is open, so the first short sample of a row starts one.
    int bits_used = 8;

    void put(std::uint16_t sample)
    {
        // The high byte goes first; the low byte follows in the branch below, which 8-bit samples
        // share.
        if (bit_depth == 16) raw += static_cast<char>(sample >> 8);
        if (bit_depth >= 8) {
            raw += static_cast<char>(sample & 0xffu);
            return;
        }
        if (bits_used == 8) {
            raw += '\0';
            bits_used = 0;
        }
        bits_used += bit_depth;
        // With 2 bits, the samples 3 and 1 give 3 << 6 = 0xC0, then 0xC0 | 1 << 4 = 0xD0. A sample
        // must fit its bit depth, or it would spill into its neighbour.
        raw.back() = static_cast<char>(raw.back() | sample << (8 - bits_used));
    }
};

// Scanlines with filter 0, pass by pass; a pass without pixels has none.
std::string scanlines(const Png& png)
{
    auto channels = static_cast<std::uint32_t>(channels_of(png.color_type));
    std::span<const Pass> passes = png.interlaced ? std::span<const Pass>(adam7) : whole_image;
    std::string raw;
    for (const Pass& pass : passes) {
        // Without the test on the width, a pass with no columns would still write filter bytes:
        // the second Adam7 pass starts at column 4, so an image 4 pixels wide has none of it.
        for (std::uint32_t y = pass.y0; y < png.height && pass.x0 < png.width; y += pass.dy) {
            raw += '\0';
            // A new writer for each row makes the row start on a byte of its own.
            RowWriter row{raw, png.bit_depth};
            for (std::uint32_t x = pass.x0; x < png.width; x += pass.dx)
                for (std::uint32_t c = 0; c < channels; ++c)
                    row.put(png.samples[(y * png.width + x) * channels + c]);
        }
    }
    return raw;
}

} // namespace

std::string zlib_stored(std::string_view raw)
{
    std::string out = "\x78\x01";
    std::size_t pos = 0;
    // The body runs once even for empty input, since the stream needs a last block.
    do {
        // A stored block has a 16-bit length, so 65536 bytes take two blocks, of 65535 and 1.
        std::size_t length = std::min<std::size_t>(raw.size() - pos, 65535);
        bool last = pos + length == raw.size();
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(length & 0xffu);
        out += static_cast<char>(length >> 8);
        // The length is repeated as its one's complement, low byte first like the length itself.
        out += static_cast<char>(~length & 0xffu);
        out += static_cast<char>((~length >> 8) & 0xffu);
        out += raw.substr(pos, length);
        pos += length;
    } while (pos < raw.size());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put_u32(out, (b << 16) | a);
    return out;
}

std::string cgbi_chunk()
{
    std::string chunk;
    put_chunk(chunk, "CgBI", std::string("\x50\x00\x20\x02", 4));
    return chunk;
}

std::string encode_png(const Png& png)
{
    std::string out(png_signature);
    put_chunk(out, "IHDR", png_header(png.width, png.height, png.bit_depth, png.color_type, png.interlaced));
    if (!png.palette.empty()) put_chunk(out, "PLTE", png.palette);
    if (!png.transparency.empty()) put_chunk(out, "tRNS", png.transparency);
    // The extra zeros are inside the zlib stream, so the block lengths and the checksum count them
    // too.
    std::string data = zlib_stored(scanlines(png) + std::string(png.extra_data, '\0'));
    // Drops the 2-byte zlib header and the 4-byte checksum, 6 bytes in all.
    if (png.apple_cgbi) data = data.substr(2, data.size() - 6);
    // The data holds at least one block header, so `piece` is not 0 and the loop advances. Ten
    // bytes in pieces of 4 give chunks of 4, 4 and 2.
    std::size_t piece = png.idat_size == 0 ? data.size() : png.idat_size;
    for (std::size_t pos = 0; pos < data.size(); pos += piece) put_chunk(out, "IDAT", data.substr(pos, piece));
    put_chunk(out, "IEND", "");
    // The CgBI chunk goes between the signature and IHDR.
    return png.apple_cgbi ? std::string(png_signature) + cgbi_chunk() + out.substr(png_signature.size()) : out;
}

