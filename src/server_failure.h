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

// The bounds a server's Retry-After is held to: a pause of 0 would retry in a
// loop, a pause of hours would leave the user waiting on the failure page.
inline constexpr std::chrono::seconds shortest_server_pause{1};
inline constexpr std::chrono::seconds longest_server_pause{120};

// Retry-After as a pause from `now`, held within the bounds above; nothing when
// the value is neither a number of seconds nor an HTTP date. The date is read in
// any of its three forms (IMF-fixdate, the obsolete RFC 850 form and asctime's),
// as recipients must accept them.
// https://www.rfc-editor.org/rfc/rfc9110#field.retry-after
std::optional<std::chrono::seconds> retry_after_pause(
    std::string_view value, std::chrono::system_clock::time_point now) noexcept;

// What the failure page says for the answer `status` to the document at `address`.
failure_content describe_server_error(unsigned status, std::string_view address);

}  // namespace quolvex
