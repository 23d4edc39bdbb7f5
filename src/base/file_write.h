// Files this program makes: created only where nothing is, appended, put on the disk, renamed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "base/os/file_handle.h"

// The system's implementations are in base/os/ (posix, windows, and web for
// what a page's memory file system does otherwise). Each call below that
// can fail returns the system's reason (its message is the system's own
// words, as strerror gives them), or no error.

// Something is at `path` (UTF-8), of any kind: a file, a folder, a link
// (even one that leads nowhere), a FIFO, a device; on Windows also a name
// that the system will not describe but does not call missing.
bool name_is_taken(const std::string& path);

// Creates the file at `path` (UTF-8), open for writing at its end, which
// must not exist in any form: a file, a folder, a link (even one that leads
// nowhere), a FIFO or a device of that name is neither opened, followed nor
// replaced, and fails with "File exists". On Windows the name must lead to
// a file on a disk once created (a device name does not).
std::error_code create_new_file(const std::string& path, OwnedFile& file);

// Writes every byte at the end of the file, or fails when the system takes
// no more; some of the bytes may then be in the file.
std::error_code append_to_file(OwnedFile& file, std::span<const std::uint8_t> bytes);

// Waits until what was written is on the disk (fsync; FlushFileBuffers).
std::error_code sync_file(OwnedFile& file);

// Closes the file; a file system that reports write failures late reports them here.
std::error_code close_file(OwnedFile& file);

// Closes the file and removes it, as long as its name at `path` still leads
// to it (a file that someone else has put there meanwhile stays).
void remove_created_file(OwnedFile& file, const std::string& path);

// Gives the file at `from` the name `to`, which must not exist in any form:
// a file that has appeared at `to` meanwhile stays, and this fails with
// "File exists". On POSIX systems the new name is then put on the disk too
// (an fsync of its folder); Windows commits a rename in its file system's journal.
std::error_code rename_without_replacing(const std::string& from, const std::string& to);

// The file name at the end of `path` names a device on this system in
// every folder, whether or not such a file exists: on Windows one of its
// device names (is_windows_device_name); elsewhere none does, a device
// being a file that exists, refused as such.
bool name_opens_device(std::string_view path);

// The file name at the end of `path` is one of Windows' device names (CON,
// PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$, CONOUT$), in any case,
// with or without an extension: on Windows such a name opens the device in
// every folder.
bool is_windows_device_name(std::string_view path);
