#pragma once

// The application menu over GTK: a GMenuModel made from the menu model, actions
// for its commands and their accelerators, and the menu bar each window shows
// above its web view.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

#include "about_dialog.h"

namespace quolvex::gtk {

// Builds the menu once, before the event loop runs, and installs the
// application's actions (About, Hide, Quit) and every accelerator.
void install_application_menu(GtkApplication* app, std::string application_name,
                              about_information about);

// Adds the window's actions (Close Window, the Edit commands on `web_view`,
// Minimize, Zoom, Toggle Full Screen) and returns a new menu bar for the window,
// or nullptr when no menu was installed.
GtkWidget* create_window_menu_bar(GtkApplication* app, GtkApplicationWindow* window,
                                  WebKitWebView* web_view);

}  // namespace quolvex::gtk
