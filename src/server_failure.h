#pragma once

// Answers of the application's server that stand for the server not working
// rather than for a page of the application: a gateway's 502, 503 or 504, or
// any 5xx with nothing in it. The failure page stands in for them and the
// client comes back to the application by itself, as soon as the server asks
// (Retry-After) or after its own pauses.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "load_failure.h"

namespace quolvex {

// `content_length` is nothing when the server did not say how long the body is.
bool is_gateway_failure(unsigned status, std::optional<std::uint64_t> content_length) noexcept;

// A 5xx of no said length (chunked, or ended by closing the connection) is a
// gateway failure too when its body turns out empty, which is known only once
// it has loaded.
bool is_server_error_of_unknown_length(unsigned status,
                                       std::optional<std::uint64_t> content_length) noexcept;

// Such a body as loaded: empty when it holds nothing but white space. The engine
// hands an empty body over as a single NUL.
bool is_blank_body(std::string_view body) noexcept;

// The bounds a server's Retry-After is held to: a pause of 0 would retry in a
// loop, a pause of hours would leave the user waiting on the failure page.
inline constexpr std::chrono::seconds shortest_server_pause{1};
inline constexpr std::chrono::seconds longest_server_pause{120};

// Retry-After as a pause, held within the bounds above: `value` in its form of
// a number of seconds, or else `date`, the value as the caller read it as an
// HTTP date, from `now`. Nothing when it is neither.
// https://www.rfc-editor.org/rfc/rfc9110#field.retry-after
std::optional<std::chrono::seconds> retry_after_pause(
    std::string_view value, std::optional<std::chrono::system_clock::time_point> date,
    std::chrono::system_clock::time_point now) noexcept;

// What the failure page says for the answer `status` to the document at `address`.
failure_content describe_server_error(unsigned status, std::string_view address);

}  // namespace quolvex
