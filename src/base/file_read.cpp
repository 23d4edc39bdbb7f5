// Reading a whole regular file into memory, bounded, on POSIX systems and on Windows.
#include "base/file_read.h"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/native_path.h"

namespace {

// An open descriptor and the size the file had when it was opened; or the
// system's reason why it could not be opened (none for a file that is not
// regular).
struct OpenedFile {
    int fd = -1;
    std::int64_t size = 0;
    std::error_code cause;
};

OpenedFile open_failed()
{
    return {-1, 0, {errno, std::generic_category()}};
}

#ifdef _WIN32
// Devices such as CON or NUL open like files; the open descriptor tells.
OpenedFile open_regular_file(const std::string& path)
{
    OpenedFile file{_wopen(native_path(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT), 0, {}};
    if (file.fd < 0) return open_failed();
    struct _stat64 status;
    if (_fstat64(file.fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        _close(file.fd);
        return {};
    }
    file.size = status.st_size;
    return file;
}

long read_some(int fd, std::uint8_t* into, std::size_t count)
{
    constexpr std::size_t largest_read = 1u << 30;
    return _read(fd, into, static_cast<unsigned>(std::min(count, largest_read)));
}

void close_file(int fd)
{
    _close(fd);
}
#else
// Looked at before it is opened, since opening a device can act by itself,
// and again once open, since the name may meanwhile lead somewhere else.
// Opening a FIFO waits for a writer unless it is opened non-blocking; a
// regular file reads the same either way, but the flag is cleared again.
OpenedFile open_regular_file(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return open_failed();
    if (!S_ISREG(status.st_mode)) return {};
    OpenedFile file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC), 0, {}};
    if (file.fd < 0) return open_failed();
    int flags = fcntl(file.fd, F_GETFL);
    if (fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(file.fd);
        return {};
    }
    file.size = status.st_size;
    return file;
}

long read_some(int fd, std::uint8_t* into, std::size_t count)
{
    return static_cast<long>(read(fd, into, count));
}

void close_file(int fd)
{
    close(fd);
}
#endif

struct FileClose {
    int fd;
    ~FileClose() { close_file(fd); }
};

} // namespace

std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path, std::size_t max_bytes,
                                                          std::error_code* cause)
{
    // The C library stops at a NUL byte and would open some other, shorter name.
    if (path.find('\0') != std::string::npos) {
        if (cause != nullptr) *cause = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    OpenedFile file = open_regular_file(path);
    if (file.fd < 0) {
        if (cause != nullptr) *cause = file.cause;
        return std::nullopt;
    }
    FileClose closer{file.fd};
    if (file.size < 0 || static_cast<std::uint64_t>(file.size) > max_bytes) return std::nullopt;

    // Room for one byte more than the size, so that the end of the file is
    // seen in the first pass; a file that grows meanwhile is read on, up to
    // one byte past the bound.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > max_bytes) return std::nullopt;
            bytes.resize(std::min(max_bytes + 1, used * 2));
        }
        long got = read_some(file.fd, bytes.data() + used, bytes.size() - used);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            if (cause != nullptr) *cause = {errno, std::generic_category()};
            return std::nullopt;
        }
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}
