#pragma once

// Drops from other programs are refused; the page's own drags keep the engine's
// drag and drop.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace quolvex::gtk {

// `ancestor` holds the web view (the window, say): it sees a drag enter before
// the web view does.
void refuse_outside_drops(GtkWidget* ancestor, WebKitWebView* web_view);

}  // namespace quolvex::gtk
