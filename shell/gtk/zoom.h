#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace quolvex::gtk {

inline constexpr double zoom_step = 0.2;
inline constexpr double min_zoom_level = 0.2;
inline constexpr double max_zoom_level = 10.0;

// The window's zoom: its level holds across navigations.
struct zoom_state {
    explicit zoom_state(WebKitWebView* view) : web_view(view) {}
    ~zoom_state();
    zoom_state(const zoom_state&) = delete;
    zoom_state& operator=(const zoom_state&) = delete;

    WebKitWebView* web_view;  // borrowed: a child of the window
    double level = 1.0;
    // owned: the last key or wheel event acted on. WebKit hands a key the page
    // left alone back to the window, so the same event reaches this controller twice.
    GdkEvent* last_key = nullptr;
};

// Control with "-", "=" or "+", "0", and Control with the mouse wheel change the
// web view's zoom. `state` outlives the window's controllers.
void attach_zoom_controls(GtkWidget* window, zoom_state& state);

}  // namespace quolvex::gtk
