// Text to the standard streams on POSIX systems, which every program started has.
#include "platform/error_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

bool print_output(std::string_view text)
{
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    return written || output_failed(errno);
}

void print_error(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// Every error has gone to the stream.
void show_held_errors() {}

bool error_output_is_terminal()
{
    return isatty(STDERR_FILENO) != 0;
}
