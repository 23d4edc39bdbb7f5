// What the world lets be heard, tick by tick, and a recorded capture checked against it.
#pragma once

#include <string>
#include <vector>

struct Recording;

// What the world lets be heard in one tick, found from its states before
// and after the tick (not from the sound layer): a new bullet (it has lived
// one tick), a ship's shield or hull lower, a ship gone, the thrust begun.
// Only what is heard in full or nearly: the recording is to hold nothing
// between that and silence (a failure of the test says so).
struct WorldEvent {
    enum Kind { shot, hit, burst, engine } kind;
    int tick;
    int side; // -1 left of the player, 0 at the centre, 1 right
};

const char* kind_name(WorldEvent::Kind kind);

// The events of the whole recording, played from the world's start.
std::vector<WorldEvent> world_events(const Recording& recording, std::string& problems);

// Stereo samples of full scale 1.
struct Capture {
    int rate = 48000;
    std::vector<float> left, right;

    double seconds() const { return static_cast<double>(left.size()) / rate; }
};

// A raw capture: interleaved stereo, 16-bit ("s16") or 32-bit float ("f32")
// little-endian samples.
Capture read_capture(const std::string& file, int rate, const std::string& format);

// The start of each sound: the times, in seconds from the capture's start,
// at which the signal's short-time energy rises above `floor` (a level of
// full scale) to four times or more its energy of 10 to 30 ms before; each
// at least 25 ms after the last.
std::vector<double> onsets(const std::vector<float>& signal, int rate, float floor);

// The largest |sample| within [from, to) seconds (to the end when `to` is negative).
float peak_between(const std::vector<float>& signal, int rate, double from, double to = -1.0);

// The capture against the events: every event has an onset, in order, each
// where the one before puts it, and no onset is without one, in the sum of
// the channels (everything) and in their difference (what is off the
// centre, each louder on its side); the hum while thrusting, silence after.
// Empty when all holds, else what does not.
std::string check_capture(const std::vector<WorldEvent>& events, const Capture& capture);
