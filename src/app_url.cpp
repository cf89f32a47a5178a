#include "app_url.h"

#include <cstdlib>

#include "unicode_text.h"

namespace quolvex {
namespace {

#ifndef QUOLVEX_DEFAULT_APP_URL
#error "QUOLVEX_DEFAULT_APP_URL must be defined by the build"
#endif
constexpr std::string_view compiled_in_app_url = QUOLVEX_DEFAULT_APP_URL;

bool is_loopback_host(std::string_view host) noexcept {
    return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

}  // namespace

result<whatwg::url> resolve_app_url(const char* variable, std::string_view compiled_in_default,
                                    loopback_http http_policy) {
    std::string_view text = compiled_in_default;
    if (variable != nullptr && is_valid_utf8(variable)) text = variable;

    auto parsed = whatwg::parse(trim_unicode_white_space(text));
    if (!parsed) {
        return error{error_kind::url_parse, std::string(whatwg::message(parsed.error()))};
    }
    whatwg::url url = std::move(parsed).value();

    const bool https = url.scheme() == "https";
    // Only what the startup page goes to: a loopback host, no user information.
    const bool loopback_http_allowed = http_policy == loopback_http::accepted &&
                                       url.scheme() == "http" && is_loopback_host(url.hostname()) &&
                                       url.username().empty() && url.password().empty();
    if ((!https && !loopback_http_allowed) || !url.has_host()) {
        return error{error_kind::invalid_input, std::string(https_required_message)};
    }

    url.set_pathname("/");
    url.remove_query();
    url.remove_fragment();
    return url;
}

result<whatwg::url> configured_app_url() {
    return resolve_app_url(std::getenv("QUOLVEX_URL"), compiled_in_app_url, build_loopback_http);
}

}  // namespace quolvex
