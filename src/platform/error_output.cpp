// What every system's error output shares: the failed output told, the line of progress.
#include "platform/error_output.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

bool output_failed(int cause)
{
    print_error(std::string("shieldfall: cannot write to standard output: ") +
                std::generic_category().message(cause != 0 ? cause : EIO) + "\n");
    return false;
}

void print_progress(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}
