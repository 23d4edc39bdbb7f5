// An open file as the system knows it, and its owner: what the system's file calls (base/os/) take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <system_error>
#include <utility>

// A descriptor on POSIX systems, a HANDLE's value on Windows; -1 when none.
struct FileHandle {
    std::intptr_t native = -1;

    bool is_open() const { return native != -1; }
};

// The most one write hands the system.
inline constexpr std::size_t largest_write = std::size_t{1} << 30;

// The system's reason for the call that has just failed (errno, or
// GetLastError on Windows); its message is the system's own words.
std::error_code last_system_error();

// Closes the file; a file system that reports write failures late reports
// them here. The handle is closed whatever the answer.
std::error_code close_handle(FileHandle handle);

// The size of the open file now.
std::error_code size_of(FileHandle handle, std::uint64_t& size);

// Reads up to `count` bytes at `offset` into `into`, leaving where the
// writes go as it was: how many in `got`, 0 at the end.
std::error_code read_at(FileHandle handle, std::uint64_t offset, std::uint8_t* into, std::size_t count,
                        std::size_t& got);

// Owns one open file and closes it when it goes (not removed). Move-only.
struct OwnedFile {
    FileHandle handle;

    OwnedFile() = default;
    explicit OwnedFile(FileHandle opened) : handle(opened) {}
    OwnedFile(OwnedFile&& other) noexcept : handle(other.release()) {}
    OwnedFile& operator=(OwnedFile&& other) noexcept
    {
        if (this != &other) {
            if (is_open()) close_handle(handle);
            handle = other.release();
        }
        return *this;
    }
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    ~OwnedFile()
    {
        if (is_open()) close_handle(handle);
    }

    bool is_open() const { return handle.is_open(); }
    // The handle, no longer owned: closing it is the caller's.
    FileHandle release() { return std::exchange(handle, FileHandle{}); }
};
