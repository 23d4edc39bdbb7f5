// Errors to the standard error stream, or held for one message box when it leads nowhere; progress.
#include "platform/error_output.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>

#include <string>

#include <windows.h>
#else
#include <unistd.h>
#endif

#ifdef _WIN32

namespace {

std::string held_errors;

// The stream leads somewhere when what is written there arrives. A program
// of the GUI subsystem started from Explorer has no standard error handle at
// all, so the C runtime's writes fail. Under Wine, a Unix standard error that
// was closed leaves its descriptor to the next file Wine opens (the working
// directory), which takes no writes either.
bool write_to_standard_error(std::string_view text)
{
    bool written = std::fwrite(text.data(), 1, text.size(), stderr) == text.size() && std::fflush(stderr) == 0;
    std::clearerr(stderr);
    return written;
}

std::wstring wide(const std::string& utf8)
{
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
    return text;
}

} // namespace

void print_error(std::string_view text)
{
    if (!write_to_standard_error(text)) held_errors += text;
}

void show_held_errors()
{
    if (held_errors.empty()) return;
    MessageBoxW(nullptr, wide(held_errors).c_str(), L"shieldfall", MB_OK | MB_ICONERROR);
    held_errors.clear();
}

#else

void print_error(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void show_held_errors() {}

#endif

bool error_output_is_terminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

void print_progress(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}
