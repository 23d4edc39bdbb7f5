// Checking a PNG's compressed image data against the size its header gives, before it is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Image data beyond what the header implies that a PNG may still carry:
// the decoder ignores it, and so can be given a little.
constexpr std::size_t png_data_margin = 64 * 1024;

// False for a PNG file whose image data (its IDAT chunks, one zlib stream)
// cannot be inflated whole or inflates to more than its header's rows of
// pixels take plus png_data_margin. The stream is inflated into a small
// buffer and counted, never kept, so a file whose few bytes would fill
// gigabytes is refused at the cost of reading it. True for anything that is
// not a PNG: the other formats the decoder reads need no more memory than
// their header's size.
bool png_data_fits_header(std::span<const std::uint8_t> file);
