#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "held_keys.h"

namespace quolvex {
namespace {

struct key_event {
    bool press;  // else a release
    held_keys::key_code code;
    held_keys::event_time time;
    held_keys::event_id id = 0;
    std::optional<key_press> expected = std::nullopt;  // for a press
};

key_event press(held_keys::key_code code, held_keys::event_time time, held_keys::event_id id,
                key_press expected) {
    return {true, code, time, id, expected};
}
key_event release(held_keys::key_code code, held_keys::event_time time) {
    return {false, code, time};
}

void play(const std::vector<key_event>& events) {
    held_keys keys;
    for (std::size_t index = 0; index < events.size(); ++index) {
        const key_event& each = events[index];
        SCOPED_TRACE("event " + std::to_string(index));
        if (!each.press) {
            keys.released(each.code, each.time);
            continue;
        }
        EXPECT_EQ(keys.pressed(each.code, each.time, each.id), each.expected);
    }
}

constexpr held_keys::key_code q = 24, w = 25, equal = 21;
using enum key_press;

TEST(held_keys, a_held_key_repeats_until_released_and_a_released_key_presses_anew) {
    play({press(q, 1000, 1, new_press), press(q, 1500, 2, repeat), press(q, 1530, 3, repeat),
          press(w, 1540, 4, new_press), release(q, 1550), press(q, 1600, 5, new_press),
          press(w, 1540 + 900, 6, repeat)});
}

// A release the window never saw leaves the key down; the user's next press of
// it, long after its last, is a press all the same and earns its hand-over.
TEST(held_keys, a_press_long_after_a_missed_release_is_a_new_press) {
    play({press(q, 1000, 1, new_press), press(q, 1000 + 1001, 2, new_press),
          press(q, 2040, 3, repeat)});
}

TEST(held_keys, a_press_delivered_again_is_taken_once_even_after_later_keys_or_its_release) {
    play({press(equal, 100, 1, new_press), press(equal, 100, 1, delivered_again),
          // Two presses at one time are told apart by their events.
          release(equal, 100), press(equal, 100, 2, new_press), release(equal, 100),
          press(equal, 105, 3, new_press), release(equal, 106),
          // The engine hands back older presses after later ones.
          press(equal, 100, 2, delivered_again), press(equal, 105, 3, delivered_again),
          press(equal, 110, 4, new_press)});
}

TEST(held_keys, a_release_delivered_after_a_later_press_leaves_the_key_down) {
    play({press(q, 100, 1, new_press), release(q, 150), press(q, 200, 2, new_press),
          release(q, 150), press(q, 230, 3, repeat)});
}

TEST(held_keys, the_displays_clock_wraps_without_changing_what_a_press_is) {
    constexpr held_keys::event_time end = 0xFFFFFFF0u;
    play({press(q, end, 1, new_press), press(q, end + 30, 2, repeat),
          press(q, end - 5, 3, delivered_again), press(q, end + 30 + 1001, 4, new_press)});
}

}  // namespace
}  // namespace quolvex
