#pragma once

// The GTK/WebKitGTK window builder: one GtkApplicationWindow holding one WebKitWebView.

#include <gtk/gtk.h>

#include <memory>

#include "application_context.h"
#include "window_shell.h"

namespace quolvex::gtk {

std::unique_ptr<window_builder> make_window_builder(
    GtkApplication* app, std::shared_ptr<const application_context> context, std::string label,
    std::string first_page);

}  // namespace quolvex::gtk
