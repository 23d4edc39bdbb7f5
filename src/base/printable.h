// Text from outside (a path, an argument) made safe to print within one line of a message.
#pragma once

#include <string>
#include <string_view>

// The text with every control character (C0, DEL and C1) and every byte
// that is not part of valid UTF-8 written as \xNN, so that a file name
// holding a line end or a terminal's escape sequence prints as one plain
// line. Everything else, backslashes included (Windows' separators), stays.
std::string printable(std::string_view text);
