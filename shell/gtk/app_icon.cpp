#include "app_icon.h"

#include <gtk/gtk.h>

extern "C" {
#include "quolvex_icons.h"
}

namespace quolvex::gtk {

// GTK 4 takes a window icon only by name from the icon theme, and a theme reads
// icons only from folders or from registered resources: the fallback is a
// resource built from config/icons, which writes nothing to disk.
void use_application_icon(const char* application_id) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return;
    GtkIconTheme* theme = gtk_icon_theme_get_for_display(display);
    if (!gtk_icon_theme_has_icon(theme, application_id)) {
        static const bool registered = [] {
            quolvex_icons_register_resource();
            return true;
        }();
        (void)registered;
        gtk_icon_theme_add_resource_path(theme, QUOLVEX_ICON_RESOURCE_PATH);
    }
    gtk_window_set_default_icon_name(application_id);
}

}  // namespace quolvex::gtk
