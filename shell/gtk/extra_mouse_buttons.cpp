/*
 * Catches two extra mouse buttons on the web view and passes each press and release to the page
 * through a script that gets the event's details as arguments. A press ends there. A release also
 * has a callback, which steps through the history when the script returns true. Nothing is
 * remembered between the two: the direction is read from the gesture's button each time, and for a
 * release it travels to the callback in a small heap value.
 */
#include "extra_mouse_buttons.h"

#include <gtk/gtk.h>

#include <string_view>

#include "extra_mouse_button_script.h"
#include "gobject_ptr.h"
#include "user_script.h"

namespace quolvex::gtk {
namespace {

// GDK numbers the back and forward buttons 8 and 9; pages know them as 3 and 4.
constexpr guint gdk_back_button = 8, gdk_forward_button = 9;

enum class history_step { back, forward };

struct mouse_button_event {
    history_step step;
    bool release;
};

void on_mouse_button_script_finished(GObject* source, GAsyncResult* outcome,
                                     gpointer data) noexcept {
    // Copied and freed before anything else, so that the early return below leaks nothing.
    const history_step step = *static_cast<history_step*>(data);
    delete static_cast<history_step*>(data);
    auto* web_view = WEBKIT_WEB_VIEW(source);
    g_autoptr(GError) failure = nullptr;
    auto value = gobject_ptr<JSCValue>::adopt(
        webkit_web_view_call_async_javascript_function_finish(web_view, outcome, &failure));
    // A page that could not be reached (still loading, no document) gets no step.
    if (!value || !jsc_value_is_boolean(value.get()) || !jsc_value_to_boolean(value.get())) return;
    if (step == history_step::back) {
        webkit_web_view_go_back(web_view);
    } else {
        webkit_web_view_go_forward(web_view);
    }
}

void dispatch_mouse_button(WebKitWebView* web_view, GtkGestureClick* gesture, double x, double y,
                           mouse_button_event event) {
    // This is the state of the event being delivered, so the function has to be called from within
    // a gesture's signal handler, as both callers do.
    const GdkModifierType mods =
        gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(gesture));
    const double zoom = webkit_web_view_get_zoom_level(web_view);
    const int button = event.step == history_step::back ? 3 : 4;
    // The mask of buttons held, one bit for each: button 3 is 1 shifted by 3, or 8, and button 4
    // is 16. A back press thus sends button 3 with buttons 8, and its release sends button 3 with
    // buttons 0.
    const int held = event.release ? 0 : (event.step == history_step::back ? 8 : 16);

    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "type", "s", event.release ? "mouseup" : "mousedown");
    // The gesture counts in the widget's units and the page in its own zoomed pixels: at a zoom of
    // 2, a click at 300 is at 150 for the page. The test keeps a zoom of 0 from being a divisor.
    g_variant_dict_insert(&arguments, "x", "d", zoom > 0 ? x / zoom : x);
    g_variant_dict_insert(&arguments, "y", "d", zoom > 0 ? y / zoom : y);
    g_variant_dict_insert(&arguments, "button", "i", button);
    g_variant_dict_insert(&arguments, "buttons", "i", held);
    g_variant_dict_insert(&arguments, "ctrlKey", "i", (mods & GDK_CONTROL_MASK) ? 1 : 0);
    g_variant_dict_insert(&arguments, "shiftKey", "i", (mods & GDK_SHIFT_MASK) ? 1 : 0);
    g_variant_dict_insert(&arguments, "altKey", "i", (mods & GDK_ALT_MASK) ? 1 : 0);
    g_variant_dict_insert(&arguments, "metaKey", "i", (mods & GDK_META_MASK) ? 1 : 0);

    const std::string_view body = embedded::extra_mouse_button_script;
    // Only a release decides on a history step; a press just reaches the page.
    GAsyncReadyCallback finished = event.release ? on_mouse_button_script_finished : nullptr;
    // Callback and data go together: a release passes both and the callback deletes the step,
    // while a press passes null for both. A step without the callback would leak, and the callback
    // without a step would read through null.
    webkit_web_view_call_async_javascript_function(
        web_view, body.data(), static_cast<gssize>(body.size()), g_variant_dict_end(&arguments),
        shell_script_world, nullptr, nullptr, finished,
        event.release ? new history_step(event.step) : nullptr);
}

// The gestures are set up for these two buttons only, so whatever is not back is forward.
history_step step_of(GtkGestureClick* gesture) {
    return gtk_gesture_single_get_button(GTK_GESTURE_SINGLE(gesture)) == gdk_back_button
               ? history_step::back
               : history_step::forward;
}

// Claimed in the capture phase, so WebKit never turns the press into its own
// button-0 events.
void on_mouse_button_pressed(GtkGestureClick* gesture, int, double x, double y,
                             gpointer data) noexcept {
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
    dispatch_mouse_button(WEBKIT_WEB_VIEW(data), gesture, x, y, {step_of(gesture), false});
}

void on_mouse_button_released(GtkGestureClick* gesture, int, double x, double y,
                              gpointer data) noexcept {
    dispatch_mouse_button(WEBKIT_WEB_VIEW(data), gesture, x, y, {step_of(gesture), true});
}

}  // namespace

void claim_extra_mouse_buttons(WebKitWebView* web_view) {
    // A click gesture listens to one button or, with 0, to all of them. Two gestures therefore
    // cover these buttons and leave the others to WebKit.
    for (guint button : {gdk_back_button, gdk_forward_button}) {
        GtkGesture* gesture = gtk_gesture_click_new();
        gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(gesture), button);
        gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(gesture),
                                                   GTK_PHASE_CAPTURE);
        g_signal_connect(gesture, "pressed", G_CALLBACK(on_mouse_button_pressed), web_view);
        g_signal_connect(gesture, "released", G_CALLBACK(on_mouse_button_released), web_view);
        // The web view takes the gesture over here, so the bare `web_view` pointer given to the
        // handlers belongs to the gesture's own widget.
        gtk_widget_add_controller(GTK_WIDGET(web_view), GTK_EVENT_CONTROLLER(gesture));
    }
}

}  // namespace quolvex::gtk
