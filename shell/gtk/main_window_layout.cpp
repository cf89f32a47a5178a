// The window's widgets around its web view: the menu bar above it, the notice
// of a data folder that keeps nothing, and the sizes that make the page area
// the configured inner size.

#include <string>

#include "main_window_private.h"
#include "menu.h"
#include "storage_folder.h"

namespace quolvex::gtk {
namespace {

// Where the window draws its own title bar (Wayland, and X11 under a
// compositing manager), the default size includes it. Realizing decides.
int client_side_title_bar_height(GtkWidget* window, GtkWidget* content) {
    gtk_widget_realize(window);
    int height = 0;
    for (GtkWidget* child = gtk_widget_get_first_child(window); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        if (child == content || !gtk_widget_get_visible(child)) continue;
        int natural = 0;
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr,
                           nullptr);
        height += natural;
    }
    return height;
}

void on_notice_response(GtkInfoBar* bar, int, gpointer) noexcept {
    gtk_widget_set_visible(GTK_WIDGET(bar), FALSE);
}

// Said once, when the window opens: the engine itself loses cookies and storage
// silently when its data folder cannot be written.
GtkWidget* unkept_login_bar(const std::string& folder) {
    const std::string text = unkept_login_notice(folder);
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_widget_set_hexpand(label, TRUE);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* bar = gtk_info_bar_new();
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_WARNING);
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
    gtk_info_bar_add_child(GTK_INFO_BAR(bar), label);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_signal_connect(bar, "response", G_CALLBACK(on_notice_response), nullptr);
    return bar;
}

// The application menu's bar above the web view, when the window has one,
// and below it the notice of a data folder that keeps nothing. Returns the
// window's content.
GtkWidget* with_menu_bar(GtkWidget* window, WebKitWebView* web_view,
                         const main_window_layout& layout) {
    GtkWidget* bar =
        layout.menu != nullptr
            ? create_window_menu_bar(*layout.menu, GTK_APPLICATION_WINDOW(window), web_view)
            : nullptr;
    if (bar == nullptr && !layout.unkept_data_folder) return GTK_WIDGET(web_view);
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    if (bar != nullptr) gtk_box_append(GTK_BOX(content), bar);
    if (layout.unkept_data_folder) {
        gtk_box_append(GTK_BOX(content), unkept_login_bar(*layout.unkept_data_folder));
    }
    gtk_box_append(GTK_BOX(content), GTK_WIDGET(web_view));
    return content;
}

}  // namespace

void lay_out_main_window(GtkWidget* window, WebKitWebView* web_view,
                         const main_window_layout& layout) {
    // The web view's size request is the content area's minimum; the window's
    // default size gives the initial content area.
    gtk_widget_set_size_request(GTK_WIDGET(web_view), static_cast<int>(layout.min_width),
                                static_cast<int>(layout.min_height));
    gtk_widget_set_hexpand(GTK_WIDGET(web_view), TRUE);
    gtk_widget_set_vexpand(GTK_WIDGET(web_view), TRUE);
    // Drawn from its first finished load on (`startup_progress`). The engine's first frame is an
    // empty page, and compositing it held the main thread just as the engine asked it for the
    // startup page: measured under software GL over a 100 ms round trip, the startup page committed
    // about 45 ms later and the app's request left 25-60 ms later. The engine still paints and lays
    // out the page meanwhile; the window shows its own background instead of a white flash.
    gtk_widget_set_opacity(GTK_WIDGET(web_view), 0.0);

    gtk_window_set_child(GTK_WINDOW(window), with_menu_bar(window, web_view, layout));
}

void present_main_window(GtkWidget* window, double width, double height) {
    // Realizing makes GTK's renderer: with GL on llvmpipe that took 100-270 ms of
    // the main thread. Done here, once the first load has started, it overlaps the
    // web process's own start instead of holding the load back.
    GtkWidget* window_content = gtk_window_get_child(GTK_WINDOW(window));
    // Application menu: the window's default size includes the bar, so its
    // height is added to keep the page area at the configured inner size.
    int menu_bar_height = 0;
    if (window_content != nullptr && !WEBKIT_IS_WEB_VIEW(window_content)) {
        gtk_widget_measure(gtk_widget_get_first_child(window_content), GTK_ORIENTATION_VERTICAL, -1,
                           nullptr, &menu_bar_height, nullptr, nullptr);
    }
    gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(width),
                                static_cast<int>(height) + menu_bar_height +
                                    client_side_title_bar_height(window, window_content));
    gtk_window_present(GTK_WINDOW(window));
}

void show_web_view(WebKitWebView* web_view) { gtk_widget_set_opacity(GTK_WIDGET(web_view), 1.0); }

}  // namespace quolvex::gtk
