#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <vector>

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
    // WebKit hands a key the page left alone back to the window, so the same event
    // reaches this controller twice; with a backlog the second time comes after
    // later keys. Events arrive in the order of their times, so a returning one is
    // older than the latest acted on, or one of those acted on at that time.
    guint32 latest_time = 0;
    std::vector<GdkEvent*> acted_at_latest;  // owned
};

// Control with "-", "=" or "+", "0", and Control with the mouse wheel change the
// web view's zoom. `state` outlives the window's controllers.
void attach_zoom_controls(GtkWidget* window, zoom_state& state);

}  // namespace quolvex::gtk
