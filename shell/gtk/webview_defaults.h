#pragma once

// The web view's settings: what the user and the pages meet in it beyond the
// window's own properties. Its handlers (context menu, extra mouse buttons,
// spell checking, focus, process swap) are connected with the window's other
// signals, in main_window_signals.cpp.

#include <webkit/webkit.h>

namespace quolvex::gtk {

// Call once the web view is created, before its first load; the settings apply
// at once.
void apply_webview_defaults(WebKitWebView* web_view);

}  // namespace quolvex::gtk
