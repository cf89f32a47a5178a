#include "full_screen_menu_bar.h"

#include <algorithm>

#include "menu.h"

namespace quolvex::gtk {
namespace {

void show_bar_as_needed(GtkWidget* bar) {
    GtkRoot* root = gtk_widget_get_root(bar);
    const bool full_screen = GTK_IS_WINDOW(root) && gtk_window_is_fullscreen(GTK_WINDOW(root));
    const auto popovers = menu_popovers(bar);
    const bool menu_open = std::any_of(popovers.begin(), popovers.end(), gtk_widget_get_mapped);
    gtk_widget_set_visible(bar, !full_screen || menu_open);
}

void on_window_fullscreened_notify(GObject*, GParamSpec*, gpointer bar) noexcept {
    show_bar_as_needed(GTK_WIDGET(bar));
}

// GTK's own F10 opens the first menu of a bar that is shown, and of no other:
// the bar is shown first, in the capture phase, before the key reaches the
// window's bindings.
gboolean on_window_key_pressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state,
                               gpointer bar) noexcept {
    if (keyval == GDK_KEY_F10 && (state & gtk_accelerator_get_default_mod_mask()) == 0) {
        gtk_widget_set_visible(GTK_WIDGET(bar), TRUE);
    }
    return FALSE;
}

// Moving along the bar closes one title's menu before the next one opens: the
// bar is hidden only when no menu has come up instead.
gboolean hide_when_idle(gpointer bar) noexcept {
    show_bar_as_needed(GTK_WIDGET(bar));
    return G_SOURCE_REMOVE;
}

void on_menu_popover_closed(GtkPopover*, gpointer bar) noexcept {
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, hide_when_idle, g_object_ref(bar), g_object_unref);
}

}  // namespace

void hide_menu_bar_in_full_screen(GtkWindow* window, GtkWidget* bar) {
    g_signal_connect_object(window, "notify::fullscreened",
                            G_CALLBACK(on_window_fullscreened_notify), bar, GConnectFlags{});
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect_object(keys, "key-pressed", G_CALLBACK(on_window_key_pressed), bar,
                            GConnectFlags{});
    gtk_widget_add_controller(GTK_WIDGET(window), keys);
    for (GtkWidget* popover : menu_popovers(bar)) {
        g_signal_connect_object(popover, "closed", G_CALLBACK(on_menu_popover_closed), bar,
                                GConnectFlags{});
    }
}

}  // namespace quolvex::gtk
