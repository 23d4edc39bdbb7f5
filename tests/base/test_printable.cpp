// Tests of printable text: control characters and stray bytes escaped, everything else as it was.
#include <gtest/gtest.h>

#include <string>

#include "base/printable.h"

TEST(Printable, EscapesWhatWouldBreakTheLineAndKeepsTheRest)
{
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"games/run 1.sfr", "games/run 1.sfr"},
        {"C:\\games\\run.sfr", "C:\\games\\run.sfr"},
        {"a\nb.sfr", "a\\x0ab.sfr"},
        {"\r\t\x7f", "\\x0d\\x09\\x7f"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        // UTF-8 stays, its C1 controls (U+0085, U+009B) do not.
        {"sp\xc3\xa4t.sfr \xe2\x82\xac \xf0\x9f\x9a\x80", "sp\xc3\xa4t.sfr \xe2\x82\xac \xf0\x9f\x9a\x80"},
        {"\xc2\x85\xc2\x9b", "\\xc2\\x85\\xc2\\x9b"},
        {"\xc2\xa0", "\xc2\xa0"},
        // Bytes that are not UTF-8: a lone continuation, Latin-1, an overlong
        // slash, a surrogate, a cut sequence, a code point over U+10FFFF.
        {"\x80", "\\x80"},
        {"caf\xe9", "caf\\xe9"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xe2\x82", "\\xe2\\x82"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << testing::PrintToString(c.text);
}
