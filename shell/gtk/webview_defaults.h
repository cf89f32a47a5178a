#pragma once

// What the user and the pages meet in the web view beyond the window's own
// properties: settings, context menu, gestures, extra mouse buttons, drops,
// and camera and microphone requests. A crashed web process is the failure
// page's concern (failure_page.h).

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace quolvex::gtk {

// Call once the web view is created. Settings apply at once; the handlers live
// as long as the web view.
void apply_webview_defaults(WebKitWebView* web_view);

// Refuses drops from other programs on `web_view` while the page's own drags keep
// the engine's drag and drop. `ancestor` holds the web view (the window, say):
// it sees a drag enter before the web view does.
void refuse_outside_drops(GtkWidget* ancestor, WebKitWebView* web_view);

}  // namespace quolvex::gtk
