#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace quolvex::gtk {

inline constexpr double zoom_step = 0.2;
inline constexpr double min_zoom_level = 0.2;
inline constexpr double max_zoom_level = 10.0;

// Control with "-", "=" or "+", "0", and Control with the mouse wheel change the
// web view's zoom. The level belongs to the window and holds across navigations.
void attach_zoom_controls(GtkWidget* window, WebKitWebView* web_view);

}  // namespace quolvex::gtk
