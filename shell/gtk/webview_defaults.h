#pragma once

// What the user and the pages meet in the web view beyond the window's own
// properties: settings, context menu, gestures, extra mouse buttons and spell
// checking. Camera and microphone requests are the window's (main_window_signals.cpp). Drops are
// the window's concern (outside_drops.h); a crashed web process is the failure page's
// (failure_page.h).

#include <webkit/webkit.h>

namespace quolvex::gtk {

// Call once the web view is created. Settings apply at once; the handlers live
// as long as the web view.
void apply_webview_defaults(WebKitWebView* web_view);

}  // namespace quolvex::gtk
