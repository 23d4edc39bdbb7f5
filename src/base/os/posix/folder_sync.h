// Putting a new name on the disk on POSIX systems: an fsync of the folder that holds it.
#pragma once

#include <string>

// Puts the entries of the folder that holds `path` on the disk. Best effort:
// a folder that cannot be opened (no read permission) is left to the
// system's own pace.
void sync_folder_of(const std::string& path);
