#pragma once

// The application URL: the https origin of the remote web application, with the
// path "/" and neither query nor fragment.

#include <string_view>

#include "result.h"
#include "whatwg/url.h"

namespace quolvex {

// Whether plain http is also accepted for the loopback hosts. Development builds
// only; release builds accept https alone.
enum class loopback_http { refused, accepted };

inline constexpr loopback_http build_loopback_http =
#ifdef QUOLVEX_DEV_BUILD
    loopback_http::accepted;
#else
    loopback_http::refused;
#endif

inline constexpr std::string_view https_required_message =
    "QUOLVEX_URL must be HTTPS (HTTP is allowed only for localhost in debug builds)";

// Reads QUOLVEX_URL (or takes the compiled-in default) and validates it.
result<whatwg::url> configured_app_url();

// The rules behind configured_app_url. `variable` is the raw value of the
// environment variable, or nullptr when it is not set.
result<whatwg::url> resolve_app_url(const char* variable, std::string_view compiled_in_default,
                                    loopback_http http_policy);

}  // namespace quolvex
