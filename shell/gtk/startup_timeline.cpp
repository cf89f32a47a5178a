/*
 * Reads the environment switch once and, when it is set, writes each phase with its monotonic time
 * to standard error.
 */
#include "startup_timeline.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>

namespace quolvex::gtk {

bool startup_timeline_enabled() noexcept {
    static const bool enabled = std::getenv("QUOLVEX_STARTUP_TIMELINE") != nullptr;
    return enabled;
}

void mark_startup_phase(std::string_view phase) noexcept {
    if (phase.empty() || !startup_timeline_enabled()) return;
    // A string_view need not end in a null, so its length is passed as the precision.
    std::fprintf(stderr, "quolvex-timeline %lld %.*s\n",
                 static_cast<long long>(g_get_monotonic_time()), static_cast<int>(phase.size()),
                 phase.data());
    std::fflush(stderr);
}

}  // namespace quolvex::gtk
