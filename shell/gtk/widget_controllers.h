#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "gobject_ptr.h"

namespace quolvex::gtk {

// The event controllers `widget` has now, each held by a reference of its own.
inline std::vector<gobject_ptr<GtkEventController>> controllers_of(GtkWidget* widget) {
    std::vector<gobject_ptr<GtkEventController>> found;
    g_autoptr(GListModel) controllers = gtk_widget_observe_controllers(widget);
    const guint count = g_list_model_get_n_items(controllers);
    for (guint i = 0; i < count; ++i) {
        found.push_back(gobject_ptr<GtkEventController>::adopt(
            GTK_EVENT_CONTROLLER(g_list_model_get_item(controllers, i))));
    }
    return found;
}

}  // namespace quolvex::gtk
