// Always-on assertions for the game's internal invariants.
#pragma once

// Internal invariants. Unlike <cassert> these stay active in every build:
// a broken invariant must stop the game, not draw garbage.
[[noreturn]] void check_failed(const char* expression, const char* file, int line);

#define CHECK_TEXT(condition, text) \
    ((condition) ? (void)0 : check_failed(text, __FILE__, __LINE__))
#define CHECK(condition) CHECK_TEXT(condition, #condition)
