#pragma once

// Which web process the application's first page runs in.

#include <webkit/webkit.h>

namespace quolvex::gtk {

// The application's first page takes over the startup page's web process; from
// its first commit on, the engine swaps processes on cross-site navigations
// again. Call before the web view's first load.
void hand_startup_process_to_application(WebKitWebView* web_view) noexcept;

}  // namespace quolvex::gtk
