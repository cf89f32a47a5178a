#include "about_dialog.h"

namespace quolvex::gtk {
namespace {

// The dialog's logo is an image nobody named, which GTK 4.8 then presents to
// assistive technology by its type name; it is named after the product.
void name_logo(GtkWidget* widget, const std::string& product_name) {
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_IMAGE(child)) {
            gtk_accessible_update_property(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                           product_name.c_str(), -1);
        }
        name_logo(child, product_name);
    }
}

}  // namespace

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
    // A dialog over the window, also for assistive technology: GTK 4.8 gives the
    // About window the role of a plain window.
    GtkWidget* dialog = GTK_WIDGET(g_object_new(GTK_TYPE_ABOUT_DIALOG, "accessible-role",
                                                GTK_ACCESSIBLE_ROLE_DIALOG, nullptr));
    auto* about = GTK_ABOUT_DIALOG(dialog);
    gtk_about_dialog_set_program_name(about, about_.product_name.c_str());
    gtk_about_dialog_set_version(about, about_.version.c_str());
    if (about_.logo) {
        gtk_about_dialog_set_logo(about, about_.logo.get());
    } else {
        // Without a logo GTK would show the theme's generic icon; leave the space empty.
        gtk_about_dialog_set_logo_icon_name(about, "");
    }
    name_logo(dialog, about_.product_name);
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
