// Files this program makes: held open from their making, unnamed until named where the system allows, removed only while their own.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/os/file_handle.h"

// The system's implementations are in base/os/ (posix, windows, and web for
// what a page's memory file system does otherwise). Each call below that
// can fail returns the system's reason (its message is the system's own
// words, as strerror gives them), or no error. Paths and names are UTF-8.

// Something is at `path`, of any kind: a file, a folder, a link (even one
// that leads nowhere), a FIFO, a device; on Windows also a name that the
// system will not describe but does not call missing.
bool name_is_taken(const std::string& path);

// The system's "File name too long" when a file could not be made at
// `path`: its file name is longer than its folder's file system takes
// (pathconf's _PC_NAME_MAX), or on Windows longer than 255 characters, or
// the whole path longer than the 259 that Windows' calls take (MAX_PATH).
// No error where the limit cannot be learnt (a folder that does not exist):
// making the file will say what is wrong.
std::error_code name_fits(const std::string& path);

// The regular file at `path` is held by a program that writes it as this
// one writes its new files: locked (flock) on POSIX systems; on Windows open
// without sharing its writes. A file that no one holds (a crash's leftover)
// is not, nor is anything else at the name.
bool file_is_held(const std::string& path);

// A file this program makes, open for writing and for reading back, in the
// folder it was made in. Move-only; closed when it goes, never removed then.
struct NewFile {
    OwnedFile file;
    // POSIX: the folder, open, in which every name below is looked up, the
    // same folder even if it is renamed meanwhile. Windows: none (a folder
    // cannot be renamed while a file in it is open).
    OwnedFile folder;
    std::string folder_path;  // as given: empty for the working folder, else ending in its separator
    std::string name;         // its name in the folder; empty while it has none
};

// Makes a file in the folder of `path`, where no other program can see it:
// with no name at all where the system allows that (Linux's O_TMPFILE, in a
// file system that has it) until name_new_file gives it one; else under
// `path`'s own file name, which must not exist in any form: a file, a
// folder, a link (even one that leads nowhere), a FIFO or a device of that
// name is neither opened, followed nor replaced, and this fails with "File
// exists". `unnamed` false asks for the second way where the system has
// both, as the writer's tests do. The owner may read and write the file
// whatever the umask, which still applies to the group and to others. It is
// locked against a second writer before it has a name (flock; on Windows no
// other program may write to it, rename or remove it while it is open, and
// one that reads it must share its removal).
std::error_code make_new_file(const std::string& path, NewFile& file, bool unnamed = true);
// The same in the folder that `sibling` is in, the same folder even if it
// has been renamed: `path` gives the file name alone.
std::error_code make_new_file_beside(const NewFile& sibling, const std::string& path, NewFile& file,
                                     bool unnamed = true);

// Gives the file the file name of `path` in its own folder (the folder in
// `path` is taken to be that one), which must not exist in any form:
// what is there stays, and this fails with "File exists". A file without a
// name is linked to it (linkat), on Windows the open file renamed (never
// replacing): no other program can put anything else under the new name. A
// file under another name of its own is renamed (renameat2 with
// RENAME_NOREPLACE) after a look that the name still leads to it; when it
// does not, nothing changes and this fails with "No such file or directory",
// as it does where a file without a name cannot be linked. The new name is
// then put on the disk too (an fsync of the folder; Windows commits a rename
// in its file system's journal).
std::error_code name_new_file(NewFile& file, const std::string& path);

// The file's name still leads to it (the same device and inode, looked at
// without following a link); always on Windows, where no one can rename it.
bool has_its_name(const NewFile& file);

// What remove_file_name found at the file's name.
enum class NameRemoval {
    removed,       // the name led to the file and is gone
    none,          // no name, or nothing at it
    another_file,  // something else is there, and stays
    failed,        // the system refused (`cause` says why)
};

// Removes the file's name as long as it leads to the open file, which stays
// open. On POSIX systems the look (fstatat and fstat) and the removal
// (unlinkat) are two calls, and a file put at the name between them goes
// instead: `between_look_and_removal` runs there, for the tests that show
// it. On Windows the file is deleted through its handle (its name is its
// own), and its name goes as it is closed.
NameRemoval remove_file_name(NewFile& file, std::error_code& cause,
                             const std::function<void()>& between_look_and_removal = {});

// Writes every byte at the end of the file, or fails when the system takes
// no more; some of the bytes may then be in the file.
std::error_code append_to_file(OwnedFile& file, std::span<const std::uint8_t> bytes);

// Every byte of the file from its start, through the open file: the bytes
// written, whatever its name leads to now. "File too large" above `max_bytes`.
std::error_code read_back(const OwnedFile& file, std::size_t max_bytes, std::vector<std::uint8_t>& bytes);

// Waits until what was written is on the disk (fsync; FlushFileBuffers).
std::error_code sync_file(OwnedFile& file);

// Closes the file; a file system that reports write failures late reports them here.
std::error_code close_file(OwnedFile& file);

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
