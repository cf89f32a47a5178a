#pragma once

// Recovery from crashes of the page's process: reload, but not without end. A
// page that crashes again and again is given up and the failure page shown.
// And the bound on that process's memory, past which the engine ends it.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quolvex {

enum class crash_response { reload, give_up };

class crash_limit {
public:
    using clock = std::chrono::steady_clock;

    // Three crashes within a minute: the third is given up.
    static constexpr std::size_t limit = 3;
    static constexpr clock::duration window = std::chrono::seconds(60);

    // Records a crash at `when` (never earlier than the one before) and answers it.
    crash_response record(clock::time_point when) noexcept;
    // The crashes recorded, oldest first, as many as can still count.
    std::vector<clock::time_point> recent() const;

private:
    std::array<clock::time_point, limit> recent_{};  // a ring of the latest crashes
    std::size_t count_ = 0;                          // how many of them are filled
    std::size_t next_ = 0;
};

// The web process's memory limit in MiB for a machine with `physical_mib` of
// memory (0 when unknown): half of it, within 512 MiB and 3 GiB, so that a
// runaway page is ended long before it takes the machine's memory.
unsigned web_process_memory_limit_mib(std::uint64_t physical_mib) noexcept;

}  // namespace quolvex
