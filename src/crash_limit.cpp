/*
 * Keeps the latest crash times in a ring to choose between reloading and giving up, and derives a
 * memory limit from the machine's memory.
 */
#include "crash_limit.h"

#include <algorithm>

namespace quolvex {

crash_response crash_limit::record(clock::time_point when) noexcept {
    recent_[next_] = when;
    next_ = (next_ + 1) % limit;
    if (count_ < limit) ++count_;
    if (count_ < limit) return crash_response::reload;
    // Full ring: the slot to be written next holds the oldest of the latest three.
    return when - recent_[next_] <= window ? crash_response::give_up : crash_response::reload;
}

std::vector<crash_limit::clock::time_point> crash_limit::recent() const {
    std::vector<clock::time_point> out;
    for (std::size_t i = 0; i < count_; ++i) {
        // After two crashes next_ is 2 and the oldest is at (2 + 3 - 2) % 3 = 0. Adding limit
        // first keeps the unsigned subtraction from wrapping.
        out.push_back(recent_[(next_ + limit - count_ + i) % limit]);
    }
    return out;
}

unsigned web_process_memory_limit_mib(std::uint64_t physical_mib) noexcept {
    constexpr std::uint64_t lowest = 512, highest = 3072, unknown = 2048;
    if (physical_mib == 0) return static_cast<unsigned>(unknown);
    return static_cast<unsigned>(std::clamp<std::uint64_t>(physical_mib / 2, lowest, highest));
}

}  // namespace quolvex
