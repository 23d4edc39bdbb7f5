// Text on Windows: the standard streams, else the parent's console or a box when they fail.
#include "platform/error_output.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <io.h>

#include <windows.h>

namespace {

std::string held_errors;

// A stream leads somewhere when what is written there arrives. A program of
// the GUI subsystem started from Explorer or a console has no standard
// handles at all, so the C runtime's writes fail. Under Wine, a Unix
// standard stream that was closed leaves its descriptor to the next file
// Wine opens (the working directory), which takes no writes either.
bool write_to(std::FILE* stream, std::string_view text)
{
    bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
    std::clearerr(stream);
    return written;
}

std::wstring wide(const std::string& utf8)
{
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
    return text;
}

// A program of the GUI subsystem started from a console is not attached to
// it; it may attach itself and write there, as a console program would
// have (the console's own line ends).
bool write_to_parent_console(std::string_view text)
{
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    bool written = false;
    if (console != INVALID_HANDLE_VALUE) {
        std::string lines;
        for (char c : text) {
            if (c == '\n') lines += '\r';
            lines += c;
        }
        std::wstring wide_lines = wide(lines);
        DWORD count = 0;
        written = WriteConsoleW(console, wide_lines.data(), static_cast<DWORD>(wide_lines.size()), &count, nullptr) &&
                  count == wide_lines.size();
        CloseHandle(console);
    }
    FreeConsole();
    return written;
}

// Standard output was given at all. A GUI program started from Explorer or
// a console has no handle; under Wine, a Unix standard output that was
// closed is a descriptor that takes no writes (EBADF, see write_to).
bool has_standard_output(int cause)
{
    HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && cause != EBADF;
}

} // namespace

bool print_output(std::string_view text)
{
    errno = 0;
    if (write_to(stdout, text)) return true;
    if (has_standard_output(errno)) return output_failed(errno);
    if (write_to_parent_console(text)) return true;
    MessageBoxW(nullptr, wide(std::string(text)).c_str(), L"shieldfall", MB_OK | MB_ICONINFORMATION);
    return true;
}

void print_error(std::string_view text)
{
    if (!write_to(stderr, text)) held_errors += text;
}

void show_held_errors()
{
    if (held_errors.empty()) return;
    MessageBoxW(nullptr, wide(held_errors).c_str(), L"shieldfall", MB_OK | MB_ICONERROR);
    held_errors.clear();
}

bool error_output_is_terminal()
{
    return _isatty(_fileno(stderr)) != 0;
}
