#include "navigation.h"

#include <cstddef>
#include <string>

#include "whatwg/ascii.h"

namespace quolvex {
namespace {

using whatwg::equals_ignoring_ascii_case;

// Only the exact lower-case prefix is dropped, and only once.
constexpr std::string_view without_www(std::string_view host) noexcept {
    return host.starts_with("www.") ? host.substr(4) : host;
}

}  // namespace

bool is_internal_navigation(const whatwg::url& target, const whatwg::url& app_url) noexcept {
    const std::string_view href = target.href();
    if (href.size() == 11 && equals_ignoring_ascii_case(href, "about:blank")) return true;

    const std::string_view scheme = target.scheme();
    if (scheme == local_page_scheme) return true;

    const bool web = scheme == "https" || scheme == "http";
    if (web && target.hostname() == local_page_http_host) return true;

    if (!target.has_host() || !app_url.has_host()) return false;

    if (!equals_ignoring_ascii_case(without_www(target.hostname()),
                                    without_www(app_url.hostname()))) {
        return false;
    }
    return scheme == app_url.scheme();
}

void open_in_system_browser(const whatwg::url& url) noexcept {
    const std::string_view scheme = url.scheme();
    if (scheme == "mailto" || scheme == "https" || scheme == "http") {
        launch_default_handler(url.href());
    }
}

navigation_handler make_navigation_handler(whatwg::url app_url) {
    return [app_url = std::move(app_url)](const whatwg::url& target) {
        const bool internal = is_internal_navigation(target, app_url);
        if (!internal) open_in_system_browser(target);
        return internal;
    };
}

new_window_handler make_new_window_handler() {
    return [](const whatwg::url& target, const window_features&) {
        open_in_system_browser(target);
        return new_window_answer::deny;
    };
}

}  // namespace quolvex
