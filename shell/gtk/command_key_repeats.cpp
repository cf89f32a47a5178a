/*
 * Sorts each key event into a new press, a repeat or a second delivery, and stops the last two
 * when the application has an action on that key. The record passes an event's key code, time and
 * address to `held_`, and `is_command_key_again` weighs the verdict against the accelerators. A
 * capture-phase controller feeds the record and returns TRUE to stop an event there. The handlers
 * hold a bare pointer to the record, so it must outlive every window connected to it.
 */
#include "command_key_repeats.h"

namespace quolvex::gtk {

key_record::~key_record() {
    for (GdkEvent* event : kept_) gdk_event_unref(event);
}

key_press key_record::pressed(GdkEvent* event) {
    if (event == nullptr) return key_press::new_press;
    const guint32 time = gdk_event_get_time(event);
    const key_press press = held_.pressed(gdk_key_event_get_keycode(event), time,
                                          reinterpret_cast<held_keys::event_id>(event));
    // Returning before the push keeps an event delivered twice from being held twice.
    if (press == key_press::delivered_again) return press;
    // The rule remembers the presses at the latest time only; so is each kept.
    if (!kept_.empty() && gdk_event_get_time(kept_.front()) != time) {
        for (GdkEvent* kept : kept_) gdk_event_unref(kept);
        kept_.clear();
    }
    // While the reference is held the event's memory cannot be reused, so a later event at the
    // same time cannot turn up at the same address and pass for this one.
    kept_.push_back(gdk_event_ref(event));
    return press;
}

void key_record::released(GdkEvent* event) {
    if (event == nullptr) return;
    // The kept events stay as they are; a press at another time or the destructor lets them go.
    held_.released(gdk_key_event_get_keycode(event), gdk_event_get_time(event));
}

bool is_command_key_again(GtkWidget* window, key_press press, guint keyval, GdkModifierType state) {
    if (press == key_press::new_press) return false;
    GtkApplication* app = gtk_window_get_application(GTK_WINDOW(window));
    if (app == nullptr) return false;
    // Lower case and the mask give each key one name: with Caps Lock on, Control+Q arrives as a
    // capital Q with the lock bit set, and is looked up as Control with a small q.
    g_autofree char* accelerator = gtk_accelerator_name(
        gdk_keyval_to_lower(keyval),
        static_cast<GdkModifierType>(state & gtk_accelerator_get_default_mod_mask()));
    g_auto(GStrv) actions = gtk_application_get_actions_for_accel(app, accelerator);
    return actions != nullptr && actions[0] != nullptr;
}

namespace {

GdkEvent* current_event(GtkEventControllerKey* controller) {
    return gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
}

gboolean on_key_pressed(GtkEventControllerKey* controller, guint keyval, guint,
                        GdkModifierType state, gpointer data) noexcept {
    try {
        const key_press press = static_cast<key_record*>(data)->pressed(current_event(controller));
        GtkWidget* window = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
        return is_command_key_again(window, press, keyval, state) ? TRUE : FALSE;
    } catch (...) {
        // An exception must not leave a noexcept handler; the key then goes on as a new press
        // would.
        return FALSE;
    }
}

void on_key_released(GtkEventControllerKey* controller, guint, guint, GdkModifierType,
                     gpointer data) noexcept {
    static_cast<key_record*>(data)->released(current_event(controller));
}

}  // namespace

void drop_command_key_repeats(GtkWidget* window, key_record& keys) {
    GtkEventController* controller = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
    g_signal_connect(controller, "key-pressed", G_CALLBACK(on_key_pressed), &keys);
    g_signal_connect(controller, "key-released", G_CALLBACK(on_key_released), &keys);
    gtk_widget_add_controller(window, controller);
}

}  // namespace quolvex::gtk
