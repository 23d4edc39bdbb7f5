// Durable writes on POSIX systems and on Windows: write, flush to the disk, close; fsync a folder.
#include "base/file_write.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "base/native_path.h"

FileWrite write_file_durably(const std::string& path, std::span<const std::uint8_t> bytes)
{
#ifdef _WIN32
    int fd = _wopen(native_path(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
#else
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
#endif
    if (fd < 0) return FileWrite::not_created;
    bool written = true;
    for (std::size_t done = 0; written && done < bytes.size();) {
        std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 1u << 30);
#ifdef _WIN32
        int n = _write(fd, bytes.data() + done, static_cast<unsigned>(chunk));
#else
        ssize_t n = write(fd, bytes.data() + done, chunk);
        if (n < 0 && errno == EINTR) continue;
#endif
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
#ifdef _WIN32
    written = _commit(fd) == 0 && _close(fd) == 0 && written;
#else
    written = fsync(fd) == 0 && close(fd) == 0 && written;
#endif
    if (written) return FileWrite::written;
    std::error_code ec;
    std::filesystem::remove(native_path(path), ec);
    return FileWrite::not_written;
}

void commit_folder_entry(const std::string& path)
{
#ifndef _WIN32
    std::string folder = native_path(path).parent_path().string();
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
#else
    (void)path;
#endif
}
