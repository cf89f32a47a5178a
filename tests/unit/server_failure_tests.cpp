#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>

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

TEST(gateway_failure, a_server_error_of_unknown_length_waits_for_its_body) {
    const std::optional<std::uint64_t> unknown;
    EXPECT_TRUE(is_server_error_of_unknown_length(500, unknown));
    EXPECT_TRUE(is_server_error_of_unknown_length(599, unknown));
    EXPECT_FALSE(is_server_error_of_unknown_length(500, 0));
    EXPECT_FALSE(is_server_error_of_unknown_length(500, 12));
    EXPECT_FALSE(is_server_error_of_unknown_length(200, unknown));
    EXPECT_FALSE(is_server_error_of_unknown_length(404, unknown));

    using namespace std::string_view_literals;
    EXPECT_TRUE(is_blank_body(""sv));
    EXPECT_TRUE(is_blank_body("\0"sv));
    EXPECT_TRUE(is_blank_body(" \r\n\t"sv));
    EXPECT_FALSE(is_blank_body("<p>Ошибка</p>"sv));
    EXPECT_FALSE(is_blank_body("\0x"sv));
}

TEST(retry_after, is_read_as_seconds_or_as_the_date_given_and_held_within_bounds) {
    // Thursday, 6 November 2025, 08:49:37.4 GMT.
    const system_clock::time_point now = sys_days{2025y / November / 6} + 8h + 49min + 37s + 400ms;
    const std::optional<system_clock::time_point> no_date;
    const struct {
        const char* value;
        std::optional<system_clock::time_point> date;  // the value read as an HTTP date
        std::optional<seconds> pause;
    } cases[] = {
        // Seconds; the number wins over anything read as a date.
        {"2", no_date, 2s},
        {" 7\t", no_date, 7s},
        {"0", no_date, 1s},
        {"120", no_date, 120s},
        {"121", no_date, 120s},
        {"99999999999999999999999999", no_date, 120s},
        {"30", now + 1h, 30s},
        // A date 30 s ahead, less a fraction: rounded up, never before the date.
        {"date", now + 30s + 600ms, 31s},
        // A date past is now; one far ahead is the longest pause.
        {"date", now - 24h * 365 * 31, 1s},
        {"date", now - 400ms, 1s},
        {"date", now + 24h, 120s},
        // Neither: the client's own pauses apply.
        {"", no_date, std::nullopt},
        {"  ", no_date, std::nullopt},
        {"-5", no_date, std::nullopt},
        {"1.5", no_date, std::nullopt},
        {"5s", no_date, std::nullopt},
        {"0x10", no_date, std::nullopt},
        {"Thu, 31 Nov 2025 08:50:08 GMT", no_date, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(retry_after_pause(c.value, c.date, now), c.pause) << '"' << c.value << '"';
    }
}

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
