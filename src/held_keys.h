#pragma once

// The keys held down in a window, and the one rule that says what a key press
// delivered to it is. The toolkit marks no key event as a repeat: a press of a
// key already down is one. A release can be missed (a window went or came while
// the key was down); a held key repeats many times a second, so a press long
// after the last one of its key is a new press all the same. And the engine
// hands a key the page left alone back to the window, so one event can be
// delivered twice, after later keys when there is a backlog.

#include <chrono>
#include <cstdint>
#include <vector>

namespace quolvex {

// Longer than any display's pause before a held key repeats, and many times
// the pause between its repeats.
inline constexpr std::chrono::milliseconds longest_repeat_gap{1000};

enum class key_press {
    new_press,        // a press of the user's: it may earn a hand-over, and a command runs
    repeat,           // the key is held down: no command runs, and no hand-over is earned
    delivered_again,  // a press already seen: nothing acts on it a second time
};

class held_keys {
public:
    using key_code = std::uint32_t;
    using event_time = std::uint32_t;  // the display's clock in ms; it wraps
    using event_id = std::uintptr_t;   // tells apart events at one time while they are kept

    key_press pressed(key_code code, event_time time, event_id event);
    void released(key_code code, event_time time);

    // The time of the latest press: events at it are told apart by their ids.
    event_time latest_time() const noexcept { return latest_; }

private:
    struct key {
        key_code code;
        event_time last_press;
    };
    std::vector<key> down_;
    bool any_press_ = false;
    event_time latest_ = 0;
    std::vector<event_id> at_latest_;
};

}  // namespace quolvex
