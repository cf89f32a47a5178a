#include "page_focus.h"

#include <gtk/gtk.h>

namespace quolvex::gtk {
namespace {

gboolean return_focus_to_web_view(gpointer web_view) noexcept {
    GtkWidget* view = GTK_WIDGET(web_view);
    GtkRoot* root = gtk_widget_get_root(view);
    GtkWidget* focus = root != nullptr ? gtk_root_get_focus(root) : nullptr;
    // Only a focus still on something inside the web view that draws nothing: a
    // dialog or chooser the engine shows in the web view keeps its focus.
    if (focus != nullptr && focus != view && gtk_widget_is_ancestor(focus, view) &&
        gtk_widget_get_width(focus) == 0 && gtk_widget_get_height(focus) == 0) {
        gtk_widget_grab_focus(view);
    }
    return G_SOURCE_REMOVE;
}

void on_web_view_focus_notify(GtkEventControllerFocus* controller, GParamSpec*, gpointer) noexcept {
    if (!gtk_event_controller_focus_contains_focus(controller) ||
        gtk_event_controller_focus_is_focus(controller)) {
        return;
    }
    // After the engine has finished moving the focus.
    GtkWidget* web_view = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, return_focus_to_web_view, g_object_ref(web_view),
                    g_object_unref);
}

}  // namespace

void keep_tab_focus_in_page(WebKitWebView* web_view) noexcept {
    GtkEventController* focus = gtk_event_controller_focus_new();
    // Shift+Tab takes the focus out of the web view first and into its hidden view
    // next: either change may be the last.
    g_signal_connect(focus, "notify::is-focus", G_CALLBACK(on_web_view_focus_notify), nullptr);
    g_signal_connect(focus, "notify::contains-focus", G_CALLBACK(on_web_view_focus_notify),
                     nullptr);
    gtk_widget_add_controller(GTK_WIDGET(web_view), focus);
}

}  // namespace quolvex::gtk
