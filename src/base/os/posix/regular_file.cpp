// Reading a regular file on POSIX systems: looked at before and after it is opened, never waiting.
#include "base/os/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

OpenedFile open_failed()
{
    return {-1, 0, {errno, std::generic_category()}};
}

} // namespace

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

void close_descriptor(int fd)
{
    close(fd);
}
