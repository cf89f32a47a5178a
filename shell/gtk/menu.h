#pragma once

// The application menu over GTK: a GMenuModel made from the menu model, actions
// for its commands and their accelerators, and the menu bar each window shows
// above its web view.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "about_dialog.h"
#include "gobject_ptr.h"
#include "menu_model.h"

namespace quolvex::gtk {

// Quit: true when the page of the client's window was asked first; false when
// there is no such window, and the loop ends at once.
using quit_question = std::function<bool()>;

// The menu of one application, made once, before the event loop runs. Its
// application actions (About, Hide, Quit) are the application's while it lives.
struct installed_menu {
    installed_menu(GtkApplication* application, const menu_bar& bar, about_information about,
                   quit_question ask);
    ~installed_menu();
    installed_menu(const installed_menu&) = delete;
    installed_menu& operator=(const installed_menu&) = delete;

    // borrowed: the application outlives its menu
    GtkApplication* app;

    // owned
    gobject_ptr<GMenuModel> model;
    std::string accessible_name;
    std::vector<menu_command> application_commands;
    std::vector<menu_command> window_commands;
    std::map<std::string, std::set<std::string>> editing_shortcuts;
    about_dialog about;
    quit_question ask_before_quitting;
};

// Builds the menu, installs the application's actions and every accelerator.
std::unique_ptr<installed_menu> install_application_menu(GtkApplication* app,
                                                         std::string application_name,
                                                         about_information about,
                                                         quit_question ask_before_quitting);

// Adds the window's actions (Close Window, the Edit commands on `web_view`,
// Minimize, Zoom, Toggle Full Screen) and returns a new menu bar for the window.
GtkWidget* create_window_menu_bar(const installed_menu& menu, GtkApplicationWindow* window,
                                  WebKitWebView* web_view);

// The menus of a menu bar's titles, each a popover of its title.
std::vector<GtkWidget*> menu_popovers(GtkWidget* bar);

}  // namespace quolvex::gtk
