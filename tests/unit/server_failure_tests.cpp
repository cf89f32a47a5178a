#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>

#include "server_failure.h"

namespace quolvex {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

TEST(gateway_failure, gateway_errors_and_empty_server_errors_stand_for_a_server_not_working) {
    const std::optional<std::uint64_t> unknown;
    const struct {
        unsigned status;
        std::optional<std::uint64_t> length;
        bool gateway;
    } cases[] = {
        // A gateway's answer is never the application's page, whatever it holds.
        {502, 0, true},
        {503, 173, true},
        {504, unknown, true},
        // Another 5xx is the server's failure only when it sent nothing.
        {500, 0, true},
        {501, 0, true},
        {599, 0, true},
        {500, 1, false},
        {500, unknown, false},
        {505, 2048, false},
        // Not a server error at all.
        {200, 0, false},
        {204, 0, false},
        {404, 0, false},
        {499, 0, false},
        {600, 0, false},
        {0, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_gateway_failure(c.status, c.length), c.gateway)
            << c.status << " length " << (c.length ? std::to_string(*c.length) : "unknown");
    }
}

struct retry_after_case {
    const char* value;
    std::optional<seconds> pause;
};
void PrintTo(const retry_after_case& c, std::ostream* out) { *out << '"' << c.value << '"'; }

class retry_after : public ::testing::TestWithParam<retry_after_case> {};

// Thursday, 6 November 2025, 08:49:37.4 GMT.
const system_clock::time_point now = sys_days{2025y / November / 6} + 8h + 49min + 37s + 400ms;

TEST_P(retry_after, is_read_as_seconds_or_a_date_and_held_within_bounds) {
    EXPECT_EQ(retry_after_pause(GetParam().value, now), GetParam().pause);
}

INSTANTIATE_TEST_SUITE_P(
    table, retry_after,
    ::testing::Values(
        // Seconds.
        retry_after_case{"2", 2s}, retry_after_case{" 7\t", 7s}, retry_after_case{"0", 1s},
        retry_after_case{"120", 120s}, retry_after_case{"121", 120s},
        retry_after_case{"99999999999999999999999999", 120s},
        // The three forms of a date, each 30 s ahead (and a fraction less: rounded up).
        retry_after_case{"Thu, 06 Nov 2025 08:50:08 GMT", 31s},
        retry_after_case{"Thursday, 06-Nov-25 08:50:08 GMT", 31s},
        retry_after_case{"Thu Nov  6 08:50:08 2025", 31s},
        retry_after_case{"Thu Nov 16 08:50:08 2025", 120s},
        // A date past is now; one far ahead is the longest pause.
        retry_after_case{"Sun, 06 Nov 1994 08:49:37 GMT", 1s},
        retry_after_case{"Thu, 06 Nov 2025 08:49:37 GMT", 1s},
        retry_after_case{"Fri, 07 Nov 2025 08:49:37 GMT", 120s},
        // A two-digit year more than 50 years ahead is of the past century.
        retry_after_case{"Thursday, 06-Nov-75 08:49:37 GMT", 120s},
        retry_after_case{"Friday, 06-Nov-76 08:49:37 GMT", 1s},
        // Neither: the client's own pauses apply.
        retry_after_case{"", std::nullopt}, retry_after_case{"  ", std::nullopt},
        retry_after_case{"-5", std::nullopt}, retry_after_case{"1.5", std::nullopt},
        retry_after_case{"5s", std::nullopt}, retry_after_case{"0x10", std::nullopt},
        retry_after_case{"Thu, 06 Nov 2025 08:50:08 UTC", std::nullopt},
        retry_after_case{"thu, 06 nov 2025 08:50:08 GMT", std::nullopt},
        retry_after_case{"Thu, 31 Nov 2025 08:50:08 GMT", std::nullopt},
        retry_after_case{"Thu, 06 Nov 2025 24:00:00 GMT", std::nullopt},
        retry_after_case{"Thu, 06 Nov 2025 08:50:08 GMT trailing", std::nullopt},
        retry_after_case{"Thu, 6 Nov 2025 08:50:08 GMT", std::nullopt}));

TEST(server_error, the_failure_page_names_the_host_and_the_status) {
    const failure_content gateway = describe_server_error(503, "http://127.0.0.1:8080/board");
    EXPECT_EQ(gateway.kind, failure_kind::server_error);
    EXPECT_EQ(gateway.title, "Сервер временно недоступен");
    EXPECT_EQ(gateway.status, "Сервер «127.0.0.1:8080» ответил 503: приложение сейчас недоступно.");
    EXPECT_EQ(gateway.host, "127.0.0.1:8080");

    const failure_content empty = describe_server_error(500, "https://app.quolvex.ru:443/");
    EXPECT_EQ(empty.title, "Ошибка сервера");
    EXPECT_EQ(empty.status, "Сервер «app.quolvex.ru» ответил 500 и не прислал страницу.");

    EXPECT_EQ(describe_server_error(502, "").status,
              "Сервер ответил 502: приложение сейчас недоступно.");
    EXPECT_EQ(failure_kind_name(failure_kind::server_error), "server-error");
}

}  // namespace
}  // namespace quolvex
