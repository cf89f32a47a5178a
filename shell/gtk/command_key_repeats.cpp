#include "command_key_repeats.h"

#include <algorithm>

namespace quolvex::gtk {
namespace {

bool is_application_accelerator(GtkWidget* window, guint keyval, GdkModifierType state) {
    GtkApplication* app = gtk_window_get_application(GTK_WINDOW(window));
    if (app == nullptr) return false;
    g_autofree char* accelerator = gtk_accelerator_name(
        gdk_keyval_to_lower(keyval),
        static_cast<GdkModifierType>(state & gtk_accelerator_get_default_mod_mask()));
    g_auto(GStrv) actions = gtk_application_get_actions_for_accel(app, accelerator);
    return actions != nullptr && actions[0] != nullptr;
}

gboolean on_key_pressed(GtkEventControllerKey* controller, guint keyval, guint keycode,
                        GdkModifierType state, gpointer data) noexcept {
    auto& keys = *static_cast<held_keys*>(data);
    try {
        const guint32 now =
            gtk_event_controller_get_current_event_time(GTK_EVENT_CONTROLLER(controller));
        const auto held =
            std::find_if(keys.down.begin(), keys.down.end(),
                         [&](const held_keys::key& key) { return key.code == keycode; });
        if (held == keys.down.end()) {
            keys.down.push_back({keycode, now});
            return FALSE;
        }
        const guint32 gap = now - held->pressed;  // the clock wraps; the difference does not
        held->pressed = now;
        if (gap > static_cast<guint32>(longest_repeat_gap.count())) return FALSE;
        GtkWidget* window = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
        return is_application_accelerator(window, keyval, state) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

void on_key_released(GtkEventControllerKey*, guint, guint keycode, GdkModifierType,
                     gpointer data) noexcept {
    std::erase_if(static_cast<held_keys*>(data)->down,
                  [&](const held_keys::key& key) { return key.code == keycode; });
}

}  // namespace

void drop_command_key_repeats(GtkWidget* window, held_keys& keys) {
    GtkEventController* controller = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
    g_signal_connect(controller, "key-pressed", G_CALLBACK(on_key_pressed), &keys);
    g_signal_connect(controller, "key-released", G_CALLBACK(on_key_released), &keys);
    gtk_widget_add_controller(window, controller);
}

}  // namespace quolvex::gtk
