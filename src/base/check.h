// Always-on assertions for the game's internal invariants; how the base layer reports failures.
#pragma once

// Errors: a broken invariant stops the program (CHECK, below). A call of the
// base layer that can fail says so in what it returns and prints nothing: an
// empty std::optional where there is one way to fail, an enum class naming
// what failed where there are more, the system's std::error_code where its
// reason is the one to tell; the caller words the message.

// Internal invariants. Unlike <cassert> these stay active in every build:
// a broken invariant must stop the game, not draw garbage.
[[noreturn]] void check_failed(const char* expression, const char* file, int line);

// Called once by a failing check after its report, before the abort: the
// window layer puts the screen back in the mode it had.
void set_check_failure_cleanup(void (*cleanup)());

#define CHECK_TEXT(condition, text) \
    ((condition) ? (void)0 : check_failed(text, __FILE__, __LINE__))
#define CHECK(condition) CHECK_TEXT(condition, #condition)
