// Reading a whole regular file into memory, bounded: pipes, devices and folders are refused unread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// The bytes of the regular file at `path` (UTF-8), read in one pass; none
// when it cannot be opened, is not a regular file once open (a FIFO, a
// device, a folder, whatever a symbolic link points to), cannot be read,
// or holds more than `max_bytes`. Never waits for a writer. When the
// system refused to open or read it, `cause` (if given) is set to its
// reason; it is left clear for a file that is not regular or too large.
std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path, std::size_t max_bytes,
                                                          std::error_code* cause = nullptr);
