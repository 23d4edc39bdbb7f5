// Positions, vectors, the screen: fixed-point world units, move and turn steps, screen transform.
#pragma once

#include <cstdint>

// The screen in pixels, origin at the top-left corner, y down. The camera's
// position is drawn at its centre.
constexpr std::int32_t screen_width = 640;
constexpr std::int32_t screen_height = 480;
constexpr std::int32_t screen_centre_x = screen_width / 2;
constexpr std::int32_t screen_centre_y = screen_height / 2;

// World positions are 24.8 fixed point: 256 units a pixel.
using Fixed24_8 = std::int32_t;
constexpr std::int32_t units_per_pixel = 256;
constexpr float pixels_per_unit = 1.0f / units_per_pixel;  // exact: a power of two

struct FixedPos {
    Fixed24_8 x = 0;
    Fixed24_8 y = 0;
    bool operator==(const FixedPos&) const = default;
};

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Vec2&) const = default;
};

// Row-major 2x2 matrix: (lx, ly) -> (m00 lx + m01 ly, m10 lx + m11 ly).
struct Mat2 {
    float m00 = 1.0f, m01 = 0.0f, m10 = 0.0f, m11 = 1.0f;

    // Rotation that turns the local x axis onto the heading (c, s).
    static Mat2 from_heading(Vec2 h) { return {h.x, -h.y, h.y, h.x}; }
};

// Positions wrap around at 32 bits instead of overflowing (signed overflow
// is undefined), so the arithmetic runs in unsigned and converts back.
inline Fixed24_8 wrap_add(Fixed24_8 a, std::int32_t b)
{
    return static_cast<Fixed24_8>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline Fixed24_8 wrap_sub(Fixed24_8 a, Fixed24_8 b)
{
    return static_cast<Fixed24_8>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Truncation toward zero, defined for every float: out-of-range values clamp
// to the nearest representable integer and NaN gives 0.
inline std::int32_t trunc_to_i32(float v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// One tick of motion: each coordinate gains trunc(velocity * 256).
inline FixedPos move_step(FixedPos p, Vec2 vel)
{
    constexpr float scale = units_per_pixel;
    return {wrap_add(p.x, trunc_to_i32(vel.x * scale)), wrap_add(p.y, trunc_to_i32(vel.y * scale))};
}

// One tick of turning: the complex product heading * spin, never renormalised.
inline Vec2 turn(Vec2 h, Vec2 s)
{
    return {h.x * s.x - h.y * s.y, h.y * s.x + h.x * s.y};
}

// Screen pixel of a world position with the camera at the screen centre.
struct ScreenPos {
    std::int32_t x;
    std::int32_t y;
};

// Pixels from one world position to another, the difference taken in 32 bits.
inline float pixels_between(Fixed24_8 from, Fixed24_8 to)
{
    return static_cast<float>(wrap_sub(to, from)) * pixels_per_unit;
}

inline ScreenPos screen_pos(FixedPos p, FixedPos camera)
{
    constexpr float centre_x = screen_centre_x;
    constexpr float centre_y = screen_centre_y;
    return {trunc_to_i32(pixels_between(camera.x, p.x) + centre_x),
            trunc_to_i32(pixels_between(camera.y, p.y) + centre_y)};
}
