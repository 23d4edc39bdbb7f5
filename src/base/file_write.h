// Files this program makes: created only where nothing is, appended, put on the disk, renamed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

// A file that create_new_file made, open for writing at its end; closed (not
// removed) when the handle goes. Move-only.
struct CreatedFile {
    // A descriptor on POSIX systems, a HANDLE's value on Windows; -1 when none.
    std::intptr_t native = -1;

    CreatedFile() = default;
    CreatedFile(CreatedFile&& other) noexcept;
    CreatedFile& operator=(CreatedFile&& other) noexcept;
    CreatedFile(const CreatedFile&) = delete;
    CreatedFile& operator=(const CreatedFile&) = delete;
    ~CreatedFile();

    bool is_open() const { return native != -1; }
};

// Each call below that can fail returns the system's reason (its message is
// the system's own words, as strerror gives them), or no error.

// Something is at `path` (UTF-8), of any kind: a file, a folder, a link
// (even one that leads nowhere), a FIFO, a device; on Windows also a name
// that the system will not describe but does not call missing.
bool name_is_taken(const std::string& path);

// Creates the file at `path` (UTF-8), which must not exist in any form:
// a file, a folder, a link (even one that leads nowhere), a FIFO or a
// device of that name is neither opened, followed nor replaced, and fails
// with "File exists". On Windows the name must lead to a file on a disk once
// created (a device name does not).
std::error_code create_new_file(const std::string& path, CreatedFile& file);

// Writes every byte at the end of the file, or fails when the system takes
// no more; some of the bytes may then be in the file.
std::error_code append_to_file(CreatedFile& file, std::span<const std::uint8_t> bytes);

// Waits until what was written is on the disk (fsync; FlushFileBuffers).
std::error_code sync_file(CreatedFile& file);

// Closes the file; a file system that reports write failures late reports them here.
std::error_code close_file(CreatedFile& file);

// Closes the file and removes it, as long as its name at `path` still leads
// to it (a file that someone else has put there meanwhile stays).
void remove_created_file(CreatedFile& file, const std::string& path);

// Gives the file at `from` the name `to`, which must not exist in any form:
// a file that has appeared at `to` meanwhile stays, and this fails with
// "File exists". On POSIX systems the new name is then put on the disk too
// (an fsync of its folder); Windows commits a rename in its file system's journal.
std::error_code rename_without_replacing(const std::string& from, const std::string& to);

// The file name at the end of `path` is one of Windows' device names (CON,
// PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$, CONOUT$), in any case,
// with or without an extension: on Windows such a name opens the device in
// every folder.
bool is_windows_device_name(std::string_view path);
