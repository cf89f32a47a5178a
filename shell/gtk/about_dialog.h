#pragma once

// The About window of the application menu: one at a time, raised again when
// chosen while it is open.

#include <gtk/gtk.h>

#include <string>
#include <utility>

#include "gobject_ptr.h"

namespace quolvex::gtk {

struct about_information {
    std::string product_name;
    std::string version;
    gobject_ptr<GdkPaintable> logo;  // may be empty
};

class about_dialog {
public:
    explicit about_dialog(about_information about) : about_(std::move(about)) {}
    about_dialog(const about_dialog&) = delete;
    about_dialog& operator=(const about_dialog&) = delete;
    ~about_dialog();

    // Shows the dialog over the application's active window, or raises the one
    // already open.
    void present(GtkApplication* app);

private:
    // owned
    about_information about_;
    // borrowed: a weak pointer, cleared by GTK when the dialog goes
    GtkWidget* dialog_ = nullptr;
};

}  // namespace quolvex::gtk
