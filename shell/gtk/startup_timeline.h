#pragma once

// A timeline of one start, for the start-up benchmark: with
// QUOLVEX_STARTUP_TIMELINE set, each phase prints one line
// "quolvex-timeline <CLOCK_MONOTONIC µs> <phase>" on standard error, so the
// benchmark can set the client's own phases beside what it sees from outside.
// Without the variable nothing is printed. Which phase an event of the window
// is, is the window's `startup_progress` to say (src/startup_progress.h).

#include <string_view>

namespace quolvex::gtk {

bool startup_timeline_enabled() noexcept;

// Prints the phase when the timeline is on; an empty phase is none.
void mark_startup_phase(std::string_view phase) noexcept;

}  // namespace quolvex::gtk
