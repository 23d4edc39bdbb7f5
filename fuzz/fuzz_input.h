// Splitting a fuzz input into the values a target needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

// A fuzzer's input read front to back: fixed-size values first, zero-filled
// once the bytes run out, then the rest as text.
struct FuzzInput {
    const std::uint8_t* data;
    std::size_t size;

    template <class T>
    T take()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        std::size_t n = size < sizeof value ? size : sizeof value;
        if (n != 0) std::memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }

    std::string_view rest() const { return {reinterpret_cast<const char*>(data), size}; }
};
