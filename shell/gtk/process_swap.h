#pragma once

// Which web process the application's first page runs in.

#include <webkit/webkit.h>

namespace quolvex::gtk {

// The application's first page takes over the startup page's web process. Call
// before the web view's first load. The swap is needed again as soon as that
// first navigation is under way (the window's `startup_progress` says when):
// the engine no longer paints a page from the start of a navigation in its own
// process, so without the swap the startup card whose server keeps silent, or a
// failure page whose attempt waits, would stand still on screen whatever it
// says; and a link on the application's host that its server redirected to
// another host was neither followed nor handed over.
void share_startup_process(WebKitWebView* web_view) noexcept;

// Whether a cross-site navigation of `web_view` starts in a new web process.
void swap_processes_across_sites(WebKitWebView* web_view, bool enabled) noexcept;

}  // namespace quolvex::gtk
