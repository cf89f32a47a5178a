/*
 * Checks when repeated crashes stop being answered with a reload, and how much memory a web
 * process may use. The limiter is handed the time with each crash, so no test has to wait.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "crash_limit.h"

namespace quolvex {
namespace {

using namespace std::chrono_literals;

TEST(crash_limit, the_third_crash_within_a_minute_is_given_up) {
    const auto t0 = crash_limit::clock::time_point{} + 1000s;
    struct {
        crash_limit::clock::duration at;
        crash_response answer;
    } const sequence[] = {
        {0s, crash_response::reload},    {10s, crash_response::reload},
        {59s, crash_response::give_up},  // three within 59 s
        {70s, crash_response::give_up},  // 10, 59, 70
        {200s, crash_response::reload},  // the earlier ones are long past
        {230s, crash_response::reload},  // 200 and 230 are close, 70 is not
        {250s, crash_response::give_up}, {370s, crash_response::reload},
    };
    crash_limit limit;
    // One limiter takes the whole sequence, since each answer depends on earlier crashes. Those
    // answered with give_up are recorded too; without 59 s, the crash at 70 s would be only the
    // second in its minute.
    for (const auto& step : sequence) {
        EXPECT_EQ(limit.record(t0 + step.at), step.answer)
            << std::chrono::duration_cast<std::chrono::seconds>(step.at).count() << " s";
    }
}

TEST(crash_limit, exactly_sixty_seconds_apart_still_counts) {
    const auto t0 = crash_limit::clock::time_point{};
    crash_limit limit;
    (void)limit.record(t0);
    (void)limit.record(t0 + 30s);
    EXPECT_EQ(limit.record(t0 + 60s), crash_response::give_up);
    crash_limit later;
    (void)later.record(t0);
    (void)later.record(t0 + 30s);
    EXPECT_EQ(later.record(t0 + 60s + 1ms), crash_response::reload);
}

TEST(memory_limit, half_the_memory_within_bounds) {
    // Zero gives a fixed 2048 instead of being halved. Half of 512 is 256, which is raised to 512;
    // half of 16384 is 8192, which is cut to 3072.
    EXPECT_EQ(web_process_memory_limit_mib(0), 2048u);
    EXPECT_EQ(web_process_memory_limit_mib(512), 512u);
    EXPECT_EQ(web_process_memory_limit_mib(4096), 2048u);
    EXPECT_EQ(web_process_memory_limit_mib(16384), 3072u);
    EXPECT_EQ(web_process_memory_limit_mib(1ull << 40), 3072u);
}

}  // namespace
}  // namespace quolvex
