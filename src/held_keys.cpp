#include "held_keys.h"

#include <algorithm>
#include <utility>

namespace quolvex {
namespace {

// The clock wraps after 49 days; the signed difference does not.
std::int32_t since(held_keys::event_time later, held_keys::event_time earlier) {
    return static_cast<std::int32_t>(later - earlier);
}

}  // namespace

key_press held_keys::pressed(key_code code, event_time time, event_id event) {
    // Events arrive in the order of their times: one older than the latest
    // press, or one of those at its time, is a press delivered once already.
    if (any_press_) {
        if (since(time, latest_) < 0) return key_press::delivered_again;
        if (time == latest_ && std::ranges::find(at_latest_, event) != at_latest_.end()) {
            return key_press::delivered_again;
        }
    }
    if (!any_press_ || time != latest_) at_latest_.clear();
    any_press_ = true;
    latest_ = time;
    at_latest_.push_back(event);

    const auto held = std::ranges::find(down_, code, &key::code);
    if (held == down_.end()) {
        down_.push_back({code, time});
        return key_press::new_press;
    }
    const event_time last = std::exchange(held->last_press, time);
    return since(time, last) > longest_repeat_gap.count() ? key_press::new_press
                                                          : key_press::repeat;
}

void held_keys::released(key_code code, event_time time) {
    // A release delivered again after a later press of its key leaves it down.
    std::erase_if(down_, [&](const key& each) {
        return each.code == code && since(time, each.last_press) >= 0;
    });
}

}  // namespace quolvex
