#pragma once

// Which navigations stay in the window, and the hand-over of everything else to
// the system's browser or mail program.

#include <string_view>

#include "local_page.h"
#include "whatwg/url.h"
#include "window_shell.h"

namespace quolvex {

// The host under which a shell without private schemes would serve the same pages.
inline constexpr std::string_view local_page_http_host = "quolvex.localhost";

// True when `target` belongs inside the window of the application at `app_url`.
// Allocation-free: the hosts are compared in place.
bool is_internal_navigation(const whatwg::url& target, const whatwg::url& app_url) noexcept;

// Hands web and mail URLs to the system's default handler; ignores every other
// scheme. Synchronous; failures are dropped.
void open_in_system_browser(const whatwg::url& url) noexcept;

// The window's navigation handler: owns its own copy of the application URL.
navigation_handler make_navigation_handler(whatwg::url app_url);

// The window's new-window handler: never creates a window.
new_window_handler make_new_window_handler();

}  // namespace quolvex
