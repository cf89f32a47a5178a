#include "server_failure.h"

#include <algorithm>
#include <array>
#include <string>

#include "whatwg/url.h"

namespace quolvex {

namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view text) noexcept {
    constexpr std::string_view blanks = " \t";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Reads the fixed text or fixed-width number at the cursor; each step fails
// the whole parse by leaving `ok` false.
struct cursor {
    std::string_view text;
    bool ok = true;

    void expect(std::string_view word) noexcept {
        if (ok && text.starts_with(word)) {
            text.remove_prefix(word.size());
        } else {
            ok = false;
        }
    }

    unsigned number(std::size_t digits) noexcept {
        unsigned value = 0;
        if (!ok || text.size() < digits) {
            ok = false;
            return 0;
        }
        for (std::size_t i = 0; i < digits; ++i) {
            if (!is_digit(text[i])) {
                ok = false;
                return 0;
            }
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
        }
        text.remove_prefix(digits);
        return value;
    }

    // One of `names`, by its index.
    template <std::size_t n>
    unsigned one_of(const std::array<std::string_view, n>& names) noexcept {
        for (unsigned i = 0; i < n; ++i) {
            if (ok && text.starts_with(names[i])) {
                text.remove_prefix(names[i].size());
                return i;
            }
        }
        ok = false;
        return 0;
    }
};

constexpr std::array<std::string_view, 12> month_names{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> day_names{"Mon", "Tue", "Wed", "Thu",
                                                    "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> long_day_names{
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

struct time_of_day {
    unsigned hour, minute, second;
};

time_of_day read_time(cursor& at) noexcept {
    time_of_day time{};
    time.hour = at.number(2);
    at.expect(":");
    time.minute = at.number(2);
    at.expect(":");
    time.second = at.number(2);
    return time;
}

std::optional<std::chrono::system_clock::time_point> assemble(const cursor& at, unsigned year,
                                                              unsigned month, unsigned day,
                                                              time_of_day time) noexcept {
    if (!at.ok || !at.text.empty()) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(year)},
                                           std::chrono::month{month + 1}, std::chrono::day{day}};
    // A leap second is read as the second before it.
    if (!date.ok() || time.hour > 23 || time.minute > 59 || time.second > 60) return std::nullopt;
    return std::chrono::sys_days{date} + std::chrono::hours{time.hour} +
           std::chrono::minutes{time.minute} + std::chrono::seconds{std::min(time.second, 59u)};
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<std::chrono::system_clock::time_point> imf_fixdate(std::string_view text) noexcept {
    cursor at{text};
    (void)at.one_of(day_names);
    at.expect(", ");
    const unsigned day = at.number(2);
    at.expect(" ");
    const unsigned month = at.one_of(month_names);
    at.expect(" ");
    const unsigned year = at.number(4);
    at.expect(" ");
    const time_of_day time = read_time(at);
    at.expect(" GMT");
    return assemble(at, year, month, day, time);
}

// "Sunday, 06-Nov-94 08:49:37 GMT": a two-digit year more than 50 years ahead
// is one of the past century.
std::optional<std::chrono::system_clock::time_point> rfc850_date(
    std::string_view text, std::chrono::system_clock::time_point now) noexcept {
    cursor at{text};
    (void)at.one_of(long_day_names);
    at.expect(", ");
    const unsigned day = at.number(2);
    at.expect("-");
    const unsigned month = at.one_of(month_names);
    at.expect("-");
    const unsigned two_digits = at.number(2);
    at.expect(" ");
    const time_of_day time = read_time(at);
    at.expect(" GMT");
    const int this_year = static_cast<int>(
        std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(now)}.year());
    int year = this_year - this_year % 100 + static_cast<int>(two_digits);
    if (year > this_year + 50) year -= 100;
    return assemble(at, static_cast<unsigned>(year), month, day, time);
}

// "Sun Nov  6 08:49:37 1994"
std::optional<std::chrono::system_clock::time_point> asctime_date(std::string_view text) noexcept {
    cursor at{text};
    (void)at.one_of(day_names);
    at.expect(" ");
    const unsigned month = at.one_of(month_names);
    at.expect(" ");
    if (at.ok && at.text.starts_with(' ')) at.text.remove_prefix(1);
    const unsigned day = at.number(at.text.size() > 1 && is_digit(at.text[1]) ? 2 : 1);
    at.expect(" ");
    const time_of_day time = read_time(at);
    at.expect(" ");
    const unsigned year = at.number(4);
    return assemble(at, year, month, day, time);
}

// https://www.rfc-editor.org/rfc/rfc9110#section-5.6.7
std::optional<std::chrono::system_clock::time_point> any_http_date(
    std::string_view text, std::chrono::system_clock::time_point now) noexcept {
    if (auto date = imf_fixdate(text)) return date;
    if (auto date = rfc850_date(text, now)) return date;
    return asctime_date(text);
}

std::chrono::seconds bounded(std::chrono::seconds pause) noexcept {
    return std::clamp(pause, shortest_server_pause, longest_server_pause);
}

}  // namespace

bool is_gateway_failure(unsigned status, std::optional<std::uint64_t> content_length) noexcept {
    if (status == 502 || status == 503 || status == 504) return true;
    return status >= 500 && status <= 599 && content_length == 0u;
}

std::optional<std::chrono::seconds> retry_after_pause(
    std::string_view value, std::chrono::system_clock::time_point now) noexcept {
    value = trimmed(value);
    if (value.empty()) return std::nullopt;
    if (std::all_of(value.begin(), value.end(), is_digit)) {
        // Any number past the longest pause is the longest pause; no overflow.
        std::int64_t seconds = 0;
        for (char c : value) {
            seconds =
                std::min<std::int64_t>(seconds * 10 + (c - '0'), longest_server_pause.count());
        }
        return bounded(std::chrono::seconds{seconds});
    }
    const auto date = any_http_date(value, now);
    if (!date) return std::nullopt;
    // A date already past means "now": the shortest pause. Part of a second
    // counts as a whole one, so the retry never comes before the date.
    return bounded(std::chrono::ceil<std::chrono::seconds>(*date - now));
}

failure_content describe_server_error(unsigned status, std::string_view address) {
    std::string host;
    if (const auto url = whatwg::parse(address)) host = url->host();
    const std::string server = host.empty() ? std::string("Сервер") : "Сервер «" + host + "»";
    const std::string answered = server + " ответил " + std::to_string(status);
    const bool gateway = status == 502 || status == 503 || status == 504;
    return {failure_kind::server_error, gateway ? "Сервер временно недоступен" : "Ошибка сервера",
            gateway ? answered + ": приложение сейчас недоступно."
                    : answered + " и не прислал страницу.",
            host};
}

}  // namespace quolvex
