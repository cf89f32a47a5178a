/*
 * Judges a server's 5xx answers, turns Retry-After into a bounded pause and words the failure
 * page. A status and a stated length may settle the matter at once; when no length is stated, the
 * body's content has to be looked at after loading. The functions keep no state, so the caller
 * joins their answers.
 */
#include "server_failure.h"

#include <algorithm>
#include <string>

#include "whatwg/url.h"

namespace quolvex {

namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view text) noexcept {
    constexpr std::string_view blanks = " \t";
    const auto first = text.find_first_not_of(blanks);
    // A value of blanks alone becomes empty, which retry_after_pause does not take for a number.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::chrono::seconds bounded(std::chrono::seconds pause) noexcept {
    return std::clamp(pause, shortest_server_pause, longest_server_pause);
}

}  // namespace

bool is_gateway_failure(unsigned status, std::optional<std::uint64_t> content_length) noexcept {
    if (status == 502 || status == 503 || status == 504) return true;
    // An optional without a value is unequal to 0, so a 500 of unknown length is false here and
    // true in is_server_error_of_unknown_length.
    return status >= 500 && status <= 599 && content_length == 0u;
}

bool is_server_error_of_unknown_length(unsigned status,
                                       std::optional<std::uint64_t> content_length) noexcept {
    return status >= 500 && status <= 599 && !content_length;
}

bool is_blank_body(std::string_view body) noexcept {
    return std::all_of(body.begin(), body.end(), [](char c) {
        return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
    });
}

std::optional<std::chrono::seconds> retry_after_pause(
    std::string_view value, std::optional<std::chrono::system_clock::time_point> date,
    std::chrono::system_clock::time_point now) noexcept {
    value = trimmed(value);
    // The empty check is needed because all_of holds over nothing: a missing value would read as 0
    // seconds and hide the date.
    if (!value.empty() && std::all_of(value.begin(), value.end(), is_digit)) {
        // Any number past the longest pause is the longest pause; no overflow.
        std::int64_t seconds = 0;
        // Capped after each digit: "9999" runs 9, 99, 120, 120. Once at 120 a further digit cannot
        // lower it. "0" stays 0 here and bounded raises it to 1.
        for (char c : value) {
            seconds =
                std::min<std::int64_t>(seconds * 10 + (c - '0'), longest_server_pause.count());
        }
        return bounded(std::chrono::seconds{seconds});
    }
    if (!date) return std::nullopt;
    // A date already past means "now": the shortest pause. Part of a second
    // counts as a whole one, so the retry never comes before the date.
    return bounded(std::chrono::ceil<std::chrono::seconds>(*date - now));
}

failure_content describe_server_error(unsigned status, std::string_view address) {
    std::string host;
    // The host stays empty when the address does not parse or has none; the text then names no
    // server.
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
