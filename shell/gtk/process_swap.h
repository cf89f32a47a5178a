#pragma once

// Which web process the application's first page runs in.

#include <webkit/webkit.h>

namespace quolvex::gtk {

// The application's first page takes over the startup page's web process. Call
// before the web view's first load.
void share_startup_process(WebKitWebView* web_view) noexcept;

// Whether a cross-site navigation of `web_view` starts in a new web process.
void swap_processes_across_sites(WebKitWebView* web_view, bool enabled) noexcept;

// Where the start stands for the process swap.
enum class startup_process { loading_startup_page, startup_page_shown, swapping };

// The web view's `load-changed`: once the application's first navigation has
// started from the startup page, the engine swaps processes on cross-site
// navigations again. Returns the new state; at `swapping` later events need not
// be passed on.
startup_process follow_startup_process(WebKitWebView* web_view, WebKitLoadEvent event,
                                       startup_process now) noexcept;

}  // namespace quolvex::gtk
