#include "outside_drops.h"

#include <vector>

#include "gobject_ptr.h"
#include "widget_controllers.h"

namespace quolvex::gtk {
namespace {

// The engine's drop targets are taken off the web view when a drag from another
// program enters the window, and put back when one of the page's own does. (Not
// on leaving: the window is left before the drop is delivered.) A drag that
// started in this process has its GdkDrag; one from outside has none.
struct drop_guard {
    // borrowed
    GtkWidget* web_view;
    // owned: the engine's drop targets, also while they are off the web view
    std::vector<gobject_ptr<GtkEventController>> targets;
    bool attached = true;

    void attach(bool wanted) {
        if (wanted == attached) return;
        for (auto& target : targets) {
            if (wanted) {
                // The widget takes a reference of its own; ours stays.
                gtk_widget_add_controller(web_view,
                                          GTK_EVENT_CONTROLLER(g_object_ref(target.get())));
            } else {
                gtk_widget_remove_controller(web_view, target.get());
            }
        }
        attached = wanted;
    }
};

void on_window_drag_enter(GtkDropControllerMotion* motion, double, double, gpointer data) noexcept {
    GdkDrop* drop = gtk_drop_controller_motion_get_drop(motion);
    static_cast<drop_guard*>(data)->attach(drop != nullptr && gdk_drop_get_drag(drop) != nullptr);
}

}  // namespace

void refuse_outside_drops(GtkWidget* ancestor, WebKitWebView* web_view) {
    auto* guard = new drop_guard{GTK_WIDGET(web_view), {}};
    for (auto& controller : controllers_of(GTK_WIDGET(web_view))) {
        if (GTK_IS_DROP_TARGET_ASYNC(controller.get()) || GTK_IS_DROP_TARGET(controller.get())) {
            guard->targets.push_back(std::move(controller));
        }
    }
    GtkEventController* motion = gtk_drop_controller_motion_new();
    g_signal_connect(motion, "enter", G_CALLBACK(on_window_drag_enter), guard);
    gtk_widget_add_controller(ancestor, motion);
    // The guard goes with the web view; the ancestor holds it.
    g_object_set_data_full(G_OBJECT(web_view), "quolvex-drop-guard", guard,
                           [](gpointer data) { delete static_cast<drop_guard*>(data); });
}

}  // namespace quolvex::gtk
