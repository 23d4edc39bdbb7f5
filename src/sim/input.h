// The held controls of one tick: the five bits the keys, the pads and the recordings give.
#pragma once

#include <cstdint>

using InputBits = std::uint32_t;
constexpr InputBits input_left = 1;
constexpr InputBits input_right = 2;
constexpr InputBits input_up = 4;
constexpr InputBits input_down = 8;
constexpr InputBits input_fire = 16;
// Every control there is; a recording holds no other bit.
constexpr InputBits input_controls = input_left | input_right | input_up | input_down | input_fire;
