#include "zoom.h"

#include <algorithm>
#include <string>

#include "control_wheel_script.h"
#include "user_script.h"

namespace quolvex::gtk {
zoom_state::~zoom_state() {
    for (GdkEvent* event : acted_at_latest) gdk_event_unref(event);
}

namespace {

// True once per wheel event, however often it is delivered.
bool first_delivery(zoom_state& state, GtkEventController* controller) {
    GdkEvent* event = gtk_event_controller_get_current_event(controller);
    if (event == nullptr) return true;
    const guint32 time = gdk_event_get_time(event);
    if (!state.acted_at_latest.empty()) {
        // Unsigned difference: an X server's milliseconds wrap after 49 days.
        if (static_cast<gint32>(time - state.latest_time) < 0) return false;
        if (time == state.latest_time) {
            if (std::ranges::find(state.acted_at_latest, event) != state.acted_at_latest.end()) {
                return false;
            }
        } else {
            for (GdkEvent* acted : state.acted_at_latest) gdk_event_unref(acted);
            state.acted_at_latest.clear();
        }
    }
    state.latest_time = time;
    state.acted_at_latest.push_back(gdk_event_ref(event));
    return true;
}

void apply(zoom_state& state, double level) {
    state.level = std::clamp(level, min_zoom_level, max_zoom_level);
    webkit_web_view_set_zoom_level(state.web_view, state.level);
}

// Not claimed: the page still receives the wheel event (its default action is
// prevented by the shell's page script). The engine cannot say in time whether
// the page prevented it, so the window zooms either way.
gboolean on_window_scroll(GtkEventControllerScroll* controller, double, double dy,
                          gpointer data) noexcept {
    const GdkModifierType mods =
        gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
    if ((mods & GDK_CONTROL_MASK) == 0 || dy == 0) return FALSE;
    auto& state = *static_cast<zoom_state*>(data);
    if (first_delivery(state, GTK_EVENT_CONTROLLER(controller))) {
        apply(state, dy < 0 ? state.level + zoom_step : state.level - zoom_step);
    }
    return FALSE;
}

}  // namespace

void zoom_by_key(zoom_state& state, guint keyval, GdkModifierType mods) {
    if ((mods & GDK_CONTROL_MASK) == 0) return;
    switch (keyval) {
        case GDK_KEY_minus:
        case GDK_KEY_KP_Subtract: apply(state, state.level - zoom_step); break;
        case GDK_KEY_equal:
        case GDK_KEY_plus:
        case GDK_KEY_KP_Add: apply(state, state.level + zoom_step); break;
        case GDK_KEY_0:
        case GDK_KEY_KP_0: apply(state, 1.0); break;
        default: break;
    }
}

void attach_zoom_controls(GtkWidget* window, zoom_state& state) {
    GtkEventController* wheel =
        gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
    gtk_event_controller_set_propagation_phase(wheel, GTK_PHASE_CAPTURE);
    g_signal_connect(wheel, "scroll", G_CALLBACK(on_window_scroll), &state);
    gtk_widget_add_controller(window, wheel);
    add_user_script(webkit_web_view_get_user_content_manager(state.web_view),
                    std::string(embedded::control_wheel_script), script_frames::all_frames,
                    shell_script_world);
}

}  // namespace quolvex::gtk
