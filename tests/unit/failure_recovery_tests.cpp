#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "failure_recovery.h"

namespace quolvex {
namespace {

using namespace std::chrono_literals;

TEST(failed_load, only_failures_of_the_network_are_shown_and_offline_wins_without_a_network) {
    using e = engine_load_error;
    const std::optional<load_error> none;
    const struct {
        e error;
        std::optional<load_error> online, offline;
    } cases[] = {
        {e::transport, load_error::other, load_error::offline},
        {e::other_network, none, none},
        {e::not_a_load, none, none},
        {e::cancelled, none, none},
        {e::name_not_resolved, load_error::name_not_found, load_error::offline},
        {e::host_not_found, load_error::name_not_found, load_error::offline},
        {e::refused, load_error::refused, load_error::offline},
        {e::timed_out, load_error::timed_out, load_error::offline},
        {e::unreachable, load_error::offline, load_error::offline},
        {e::broken_off, load_error::reset, load_error::offline},
        {e::other_io, load_error::other, load_error::offline},
        {e::other, load_error::other, load_error::offline},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classify_load_error(c.error, true), c.online) << static_cast<int>(c.error);
        EXPECT_EQ(classify_load_error(c.error, false), c.offline) << static_cast<int>(c.error);
    }
}

// A 204 or a file for the app's document leaves the window where it was: over the
// startup page that would be for ever; over the app's own page it is a browser's way.
TEST(failed_load, a_load_without_a_page_is_told_only_over_the_clients_own_pages) {
    EXPECT_TRUE(shows_answer_without_page(engine_load_error::not_a_load, true));
    EXPECT_FALSE(shows_answer_without_page(engine_load_error::not_a_load, false));
    for (engine_load_error other : {engine_load_error::cancelled, engine_load_error::other_network,
                                    engine_load_error::transport}) {
        EXPECT_FALSE(shows_answer_without_page(other, true)) << static_cast<int>(other);
    }
}

TEST(retrying, a_timed_retry_is_planned_only_for_what_passes_by_itself) {
    EXPECT_EQ(next_retry_pause(failure_kind::refused, 0, true), 2000ms);
    EXPECT_EQ(next_retry_pause(failure_kind::certificate, 3, true), 8000ms);
    EXPECT_EQ(next_retry_pause(failure_kind::stopped, 0, true), std::nullopt);
    EXPECT_EQ(next_retry_pause(failure_kind::offline, 0, false), std::nullopt);
    // A slow reload after a crash is taken over at once, then paced as any other.
    EXPECT_EQ(next_retry_pause(failure_kind::reloading, 0, true), 0ms);
    EXPECT_EQ(next_retry_pause(failure_kind::reloading, 1, true), 4000ms);
    EXPECT_EQ(next_retry_pause(failure_kind::reloading, 0, false), std::nullopt);
    // The server's own pause takes the place of the client's, but never makes a
    // page retry that waits for the user, nor retries that are off.
    EXPECT_EQ(next_retry_pause(failure_kind::server_error, 5, true, 30s), 30000ms);
    EXPECT_EQ(next_retry_pause(failure_kind::server_error, 0, true, 1s), 1000ms);
    EXPECT_EQ(next_retry_pause(failure_kind::stopped, 0, true, 3s), std::nullopt);
    EXPECT_EQ(next_retry_pause(failure_kind::server_error, 0, false, 3s), std::nullopt);
}

TEST(crash_recovery, reloads_within_the_limit_and_then_shows_why_the_page_stopped) {
    using a = recovery::action;
    const auto t0 = crash_limit::clock::time_point{} + 1000s;
    crash_recovery recovering;
    // Ended on purpose: left alone, and not counted.
    EXPECT_EQ(recovering.answer(process_end::asked_by_client, false, t0), recovery{});
    EXPECT_EQ(recovering.answer(process_end::crashed, false, t0).what, a::reload);
    EXPECT_EQ(recovering.answer(process_end::crashed, false, t0 + 1s).what, a::reload);
    EXPECT_EQ(recovering.answer(process_end::crashed, false, t0 + 3s),
              (recovery{a::show_failure_page, stop_reason::crashed_repeatedly}));
    // The failure page's own crashes count too: past the limit it is left alone.
    EXPECT_EQ(recovering.answer(process_end::crashed, true, t0 + 4s), recovery{});
    EXPECT_EQ(recovering.answer(process_end::memory_limit, true, t0 + 5s), recovery{});
    // Within the limit, a crashed failure page comes back.
    crash_recovery shown;
    EXPECT_EQ(shown.answer(process_end::crashed, true, t0).what, a::reload);
    EXPECT_EQ(shown.answer(process_end::crashed, true, t0 + 1s).what, a::reload);
    EXPECT_EQ(shown.answer(process_end::crashed, true, t0 + 2s), recovery{});
    EXPECT_EQ(shown.answer(process_end::crashed, true, t0 + 70s).what, a::reload);
    // Out of memory is shown at once.
    crash_recovery fresh;
    EXPECT_EQ(fresh.answer(process_end::memory_limit, false, t0),
              (recovery{a::show_failure_page, stop_reason::out_of_memory}));
}

}  // namespace
}  // namespace quolvex
