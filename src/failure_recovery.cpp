/*
 * Turns engine reports into decisions: what the failure page says, when it retries, and how to
 * answer the end of the page's process. The functions depend on their arguments alone; only
 * crash_recovery has state, the crash times that answer both records and judges.
 */
#include "failure_recovery.h"

namespace quolvex {

std::optional<load_error> classify_load_error(engine_load_error error,
                                              bool network_available) noexcept {
    switch (error) {
        case engine_load_error::transport:
            return network_available ? load_error::other : load_error::offline;
        case engine_load_error::other_network:
        case engine_load_error::not_a_load:
        case engine_load_error::cancelled: return std::nullopt;
        default: break;
    }
    // Stands between the two switches on purpose: the kinds that are no network failure have
    // already returned, and for the rest a missing network outranks the specific error.
    if (!network_available) return load_error::offline;
    switch (error) {
        case engine_load_error::name_not_resolved:
        case engine_load_error::host_not_found: return load_error::name_not_found;
        case engine_load_error::refused: return load_error::refused;
        case engine_load_error::timed_out: return load_error::timed_out;
        case engine_load_error::unreachable: return load_error::offline;
        case engine_load_error::broken_off: return load_error::reset;
        default: return load_error::other;
    }
}

bool shows_answer_without_page(engine_load_error error, bool client_page_shown) noexcept {
    return error == engine_load_error::not_a_load && client_page_shown;
}

std::optional<std::chrono::milliseconds> next_retry_pause(
    failure_kind kind, unsigned attempt, bool timed_retries,
    std::optional<std::chrono::seconds> server_pause) noexcept {
    if (!timed_retries || !retries_by_itself(kind)) return std::nullopt;
    // Comes before the reloading case, so a server's pause also delays a first attempt that would
    // otherwise start at once.
    if (server_pause) return std::chrono::milliseconds(*server_pause);
    if (kind == failure_kind::reloading && attempt == 0) return std::chrono::milliseconds(0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(retry_delay(attempt));
}

recovery crash_recovery::answer(process_end end, bool failure_page_shown,
                                crash_limit::clock::time_point when) noexcept {
    // Returns before anything is recorded, so ends the client asked for do not use up the crash
    // limit.
    if (end == process_end::asked_by_client) return {};
    // The failure page's own crashes count like any other: past the limit it is
    // not brought back, so a page that kills its process is not reloaded forever.
    if (failure_page_shown) {
        return crashes_.record(when) == crash_response::reload ? recovery{recovery::action::reload}
                                                               : recovery{};
    }
    // Not recorded either: the failure page follows at the first such end, without a reload.
    if (end == process_end::memory_limit) {
        return {recovery::action::show_failure_page, stop_reason::out_of_memory};
    }
    if (crashes_.record(when) == crash_response::reload) return {recovery::action::reload};
    return {recovery::action::show_failure_page, stop_reason::crashed_repeatedly};
}

}  // namespace quolvex
