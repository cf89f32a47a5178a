#include "about_dialog.h"

namespace quolvex::gtk {

about_dialog::~about_dialog() {
    if (dialog_ != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(dialog_), reinterpret_cast<gpointer*>(&dialog_));
    }
}

void about_dialog::present(GtkApplication* app) {
    if (dialog_ != nullptr) {
        gtk_window_present(GTK_WINDOW(dialog_));
        return;
    }
    GtkWindow* parent = gtk_application_get_active_window(app);
    GtkWidget* dialog = gtk_about_dialog_new();
    auto* about = GTK_ABOUT_DIALOG(dialog);
    gtk_about_dialog_set_program_name(about, about_.product_name.c_str());
    gtk_about_dialog_set_version(about, about_.version.c_str());
    if (about_.logo) {
        gtk_about_dialog_set_logo(about, about_.logo.get());
    } else {
        // Without a logo GTK would show the theme's generic icon; leave the space empty.
        gtk_about_dialog_set_logo_icon_name(about, "");
    }
    if (parent != nullptr) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
        gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    }
    dialog_ = dialog;
    g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog_));
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace quolvex::gtk
