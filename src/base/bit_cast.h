// bit_cast: std::bit_cast where the C++ library has it, the compiler's builtin where it does not.
#pragma once

#include <bit>

// Emscripten's libc++ (version 13) has no std::bit_cast; its compiler has the
// builtin that the standard one is made of.
#if defined(__cpp_lib_bit_cast)
using std::bit_cast;
#else
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept
{
    return __builtin_bit_cast(To, from);
}
#endif
