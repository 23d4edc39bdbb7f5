// Opening a regular file for reading and reading it: the system's calls under read_regular_file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

// An open descriptor (the C runtime's, on Windows) and the size the file had
// when it was opened; or the system's reason why it could not be opened
// (none for a file that is not regular).
struct OpenedFile {
    int fd = -1;
    std::int64_t size = 0;
    std::error_code cause;
};

// Opens the file at `path` (UTF-8, no NUL byte) for reading if it is a
// regular file, without waiting for a writer or acting on a device.
OpenedFile open_regular_file(const std::string& path);

// Reads up to `count` bytes: how many, 0 at the end, -1 with errno set.
long read_some(int fd, std::uint8_t* into, std::size_t count);

void close_descriptor(int fd);
