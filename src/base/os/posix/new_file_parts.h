// The parts of a new file that POSIX systems share: its folder held open, exclusive creation, the looks at its name.
#pragma once

#include <string>
#include <system_error>

#include "base/file_write.h"

int descriptor_of(const OwnedFile& file);

// The file name at the end of `path`, after its last '/'.
std::string file_name_of(const std::string& path);

// Opens the folder of `path` (the working folder when it names none) into
// file.folder, with these flags besides O_DIRECTORY and O_CLOEXEC.
std::error_code open_folder_of(const std::string& path, NewFile& file, int flags);
// The folder that `sibling` holds, held again.
std::error_code share_folder(const NewFile& sibling, NewFile& file);

// Creates `name` in the folder, which must not exist in any form
// (O_CREAT | O_EXCL | O_NOFOLLOW), open for reading and writing; then lets
// its owner read and write it (let_owner_read_and_write).
std::error_code create_named(NewFile& file, const std::string& name);

// Adds read and write for the owner to the mode that the umask left: the
// umask still decides for the group and for others.
std::error_code let_owner_read_and_write(int fd);

// `name` in the file's folder is the open file: the same device and inode,
// the name looked at without following a link.
bool name_leads_to_file(const NewFile& file, const std::string& name);

// Puts the folder's entries on the disk. Best effort: a folder that cannot
// be opened for reading is left to the system's own pace.
void sync_folder(const NewFile& file);
