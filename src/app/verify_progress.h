// The progress of --verify on a terminal: one line of ticks done and time left, rewritten in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "verifying: 1234567 of 4294967296 ticks (0.0 %), 1 h 02 min left" for
// the ticks played in `seconds`; the time left at the rate so far.
std::string progress_line(std::uint64_t played, std::uint64_t total, double seconds);

// The line shown on standard error while a recording plays, when that is a
// terminal: from a quarter of a second into the playing on (a short one
// shows nothing), rewritten four times a second over the one before, and
// erased before anything else is printed. Nothing at all elsewhere.
struct VerifyProgress {
    bool on_terminal = false;
    double started = 0.0;    // seconds, on the clock given to update()
    double next_show = 0.0;
    std::size_t shown = 0;   // characters of the line on the screen

    // At the clock reading `now` (seconds).
    void start(bool terminal, double now);
    void update(std::uint64_t played, std::uint64_t total, double now);
    void erase();
};
