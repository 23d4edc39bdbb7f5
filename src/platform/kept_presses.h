// Key presses kept until the key is asked for: a press shorter than a frame still counts once.
#pragma once

#include <algorithm>
#include <iterator>
#include <utility>

// The window's events are handled between the frames' ticks (in the swap and
// the wait for the next frame, or by the browser between its frames), so a
// key pressed and released among them would never be seen held. Each press
// is kept until its key is next asked for. Keys are numbered 0 to count - 1.
template <int count>
struct KeptPresses {
    bool pressed_since_asked[count] = {};

    // Before a window's first events.
    void forget() { std::fill(std::begin(pressed_since_asked), std::end(pressed_since_asked), false); }

    // Keys outside the numbers kept are no game's.
    void note_press(int key)
    {
        if (key >= 0 && key < count) pressed_since_asked[key] = true;
    }

    // 1 while the key is `held`, and also when it has been pressed since it
    // was last asked for, though released since.
    int ask(int key, bool held)
    {
        bool pressed = std::exchange(pressed_since_asked[key], false);
        return pressed || held ? 1 : 0;
    }
};
