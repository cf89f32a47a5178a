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
    // The wheel's events, like keys, may come back from the engine after later
    // ones. Events arrive in the order of their times, so a returning one is
    // older than the latest acted on, or one of those acted on at that time.
    guint32 latest_time = 0;
    std::vector<GdkEvent*> acted_at_latest;  // owned
};

// Control with the mouse wheel changes the web view's zoom. `state` outlives the
// window's controllers.
void attach_zoom_controls(GtkWidget* window, zoom_state& state);

// The window's key press, once per press of the key (the window's `key_record`
// says which presses are delivered again): Control with "-", "=" or "+", "0"
// changes the zoom. The key still reaches the page.
void zoom_by_key(zoom_state& state, guint keyval, GdkModifierType mods);

}  // namespace quolvex::gtk
