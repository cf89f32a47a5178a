#pragma once

// The GTK/WebKitGTK window builder: one GtkApplicationWindow holding one WebKitWebView
// in `web_context`.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>

#include "application_context.h"
#include "window_shell.h"

namespace quolvex::gtk {

std::unique_ptr<window_builder> make_window_builder(
    GtkApplication* app, WebKitWebContext* web_context,
    std::shared_ptr<const application_context> context, std::string label, std::string first_page);

}  // namespace quolvex::gtk
