#pragma once

// The GTK/WebKitGTK window builder: one GtkApplicationWindow holding one WebKitWebView
// in `web_context`.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>

#include "application_context.h"
#include "window_shell.h"

namespace quolvex::gtk {

struct installed_menu;
struct main_window;
class setup_failure;

// The application's hold on its main window: the window's state while the web
// view that owns it lives, and nothing after.
class main_window_link {
public:
    main_window_link() = default;
    ~main_window_link();
    main_window_link(const main_window_link&) = delete;
    main_window_link& operator=(const main_window_link&) = delete;

    void set(main_window& window);
    main_window* get() const noexcept;

private:
    // borrowed: a weak pointer, cleared by GLib when the web view goes, which is
    // before the window's state goes
    WebKitWebView* web_view_ = nullptr;
    main_window* window_ = nullptr;
};

// Quit: asks the page of the main window first, while the window is `app`'s.
// False when there is no such window, and the caller quits at once.
bool ask_main_window_before_quitting(GtkApplication* app, const main_window_link& link) noexcept;

// What a window is built with: its application's objects.
struct window_surroundings {
    // borrowed: the application outlives the builder
    GtkApplication* app;
    WebKitWebContext* web_context;
    const installed_menu* menu;  // the bar above the web view; none without one
    main_window_link* link;      // told the window's state once it is made
    // owned
    std::shared_ptr<const application_context> context;
    std::shared_ptr<setup_failure> setup_failed;    // told when the first load cannot be guarded
    std::optional<std::string> replaced_data_home;  // see `stand_in_homes`
};

std::unique_ptr<window_builder> make_window_builder(window_surroundings surroundings,
                                                    std::string label, std::string first_page);

}  // namespace quolvex::gtk
