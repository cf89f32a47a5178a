#pragma once

// Which web process the application's first page runs in.

#include <webkit/webkit.h>

namespace quolvex::gtk {

// The application's first page takes over the startup page's web process. Call
// before the web view's first load.
void share_startup_process(WebKitWebView* web_view) noexcept;

// The web view's `load-changed`: from the application's first commit on, the
// engine swaps processes on cross-site navigations again. True once it does;
// later events need not be passed on.
bool restore_process_swap_on_commit(WebKitWebView* web_view, WebKitLoadEvent event) noexcept;

}  // namespace quolvex::gtk
