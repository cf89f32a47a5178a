// The application's hold on its main window, and Quit's question to the page.

#include "main_window.h"
#include "main_window_private.h"

namespace quolvex::gtk {

main_window_link::~main_window_link() {
    if (web_view_ != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(web_view_), reinterpret_cast<gpointer*>(&web_view_));
    }
}

void main_window_link::set(main_window& window) {
    if (web_view_ != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(web_view_), reinterpret_cast<gpointer*>(&web_view_));
    }
    web_view_ = window.web_view;
    window_ = &window;
    g_object_add_weak_pointer(G_OBJECT(web_view_), reinterpret_cast<gpointer*>(&web_view_));
}

main_window* main_window_link::get() const noexcept {
    return web_view_ != nullptr ? window_ : nullptr;
}

bool ask_main_window_before_quitting(GtkApplication* app, const main_window_link& link) noexcept {
    main_window* window = link.get();
    // A window already destroyed is no longer the application's, though its
    // state may stay a little longer with the web view.
    if (window == nullptr || window->window == nullptr ||
        g_list_find(gtk_application_get_windows(app), window->window) == nullptr) {
        return false;
    }
    return ask_before_quitting(window->leaving);
}

}  // namespace quolvex::gtk
