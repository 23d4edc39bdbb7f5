// The world digest: XXH64 of a canonical little-endian serialisation of the whole world.
#pragma once

#include <cstdint>

struct GameState;

// XXH64 (seed 0) of the world's canonical bytes, little-endian whatever the
// machine, in this order (docs/replay-format.md has the table):
//   the random engine as its next 624 outputs, which fix every later one, so
//   two engines that will give the same outputs hash alike however far
//   their lazy seeding and twisting has gone; the camera; the player; then
//   the ships, bullets and fragments, each list as its length and its
//   elements in list order, every member in declaration order, floats by
//   their bits; a fragment's kind as the four words of the texel rectangle
//   it was recorded as before the world knew kinds (fragment_kind_words).
std::uint64_t world_digest(const GameState& world);
