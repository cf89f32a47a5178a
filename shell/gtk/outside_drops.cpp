/*
 * Puts a web view's drop targets on or off according to where a drag entering an ancestor widget
 * comes from. The guard gathers the targets once, at construction, and the enter handler then
 * calls attach for each entering drag. A drop target added to the view after that is not covered.
 */
#include "outside_drops.h"

#include "widget_controllers.h"

namespace quolvex::gtk {
drop_guard::drop_guard(WebKitWebView* view) : web_view(GTK_WIDGET(view)) {
    for (auto& controller : controllers_of(web_view)) {
        if (GTK_IS_DROP_TARGET_ASYNC(controller.get()) || GTK_IS_DROP_TARGET(controller.get())) {
            targets.push_back(std::move(controller));
        }
    }
}

void drop_guard::attach(bool wanted) {
    // Starts true because the collected targets are still on the view; adding or removing them
    // twice would break GTK's one-widget-per-controller rule.
    if (wanted == attached) return;
    for (auto& target : targets) {
        if (wanted) {
            // The widget takes a reference of its own; ours stays.
            gtk_widget_add_controller(web_view, GTK_EVENT_CONTROLLER(g_object_ref(target.get())));
        } else {
            gtk_widget_remove_controller(web_view, target.get());
        }
    }
    attached = wanted;
}

namespace {

void on_window_drag_enter(GtkDropControllerMotion* motion, double, double, gpointer data) noexcept {
    GdkDrop* drop = gtk_drop_controller_motion_get_drop(motion);
    static_cast<drop_guard*>(data)->attach(drop != nullptr && gdk_drop_get_drag(drop) != nullptr);
}

}  // namespace

void refuse_outside_drops(GtkWidget* ancestor, drop_guard& guard) {
    GtkEventController* motion = gtk_drop_controller_motion_new();
    g_signal_connect(motion, "enter", G_CALLBACK(on_window_drag_enter), &guard);
    gtk_widget_add_controller(ancestor, motion);
}

}  // namespace quolvex::gtk
