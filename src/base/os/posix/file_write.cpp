// Making files on POSIX systems: exclusive creation, whole writes, removal of our own file.
#include "base/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/native_path.h"
#include "base/os/posix/folder_sync.h"

namespace {

int descriptor_of(const OwnedFile& file)
{
    return static_cast<int>(file.handle.native);
}

} // namespace

std::error_code last_system_error()
{
    return {errno, std::generic_category()};
}

std::error_code close_handle(FileHandle handle)
{
    // Linux releases the descriptor even when close fails: it is not tried again.
    if (close(static_cast<int>(handle.native)) != 0 && errno != EINTR) return last_system_error();
    return {};
}

void sync_folder_of(const std::string& path)
{
    std::string folder = native_path(path).parent_path().string();
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

bool name_is_taken(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

std::error_code create_new_file(const std::string& path, OwnedFile& file)
{
    // The C library would stop at a NUL byte and make a shorter name.
    if (path.find('\0') != std::string::npos) return std::make_error_code(std::errc::invalid_argument);
    // O_EXCL fails on any name that exists, a link that leads nowhere
    // included; O_NOFOLLOW says so once more. A FIFO is never opened, so
    // nothing waits for a reader.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return last_system_error();
    file = OwnedFile(FileHandle{fd});
    return {};
}

std::error_code append_to_file(OwnedFile& file, std::span<const std::uint8_t> bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = write(descriptor_of(file), bytes.data() + done, std::min(bytes.size() - done, largest_write));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return last_system_error();
        if (n == 0) return std::make_error_code(std::errc::io_error);
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::error_code sync_file(OwnedFile& file)
{
    if (fsync(descriptor_of(file)) != 0) return last_system_error();
    return {};
}

std::error_code close_file(OwnedFile& file)
{
    return close_handle(file.release());
}

// The name is removed only while it leads to the open file: the same
// device and inode, looked at without following a link.
void remove_created_file(OwnedFile& file, const std::string& path)
{
    if (!file.is_open()) return;
    struct stat opened, named;
    bool same = fstat(descriptor_of(file), &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
                opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    if (same) unlink(path.c_str());
    close_file(file);
}

// A device is a file that exists here, and name_is_taken refuses it.
bool name_opens_device(std::string_view)
{
    return false;
}
