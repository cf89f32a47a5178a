#include "main_window.h"

#include <webkit/webkit.h>

#include <optional>
#include <string>

#include "gobject_ptr.h"
#include "local_page.h"
#include "main_window_private.h"
#include "menu.h"
#include "page_bridge.h"
#include "startup_timeline.h"
#include "storage_folder.h"
#include "user_script.h"
#include "website_data.h"
#include "webview_defaults.h"
#include "zoom.h"

namespace quolvex::gtk {
namespace {

std::string first_address(const std::string& first_page) {
    if (first_page == "index.html") return std::string(local_page_origin);
    auto base = whatwg::parse(local_page_origin);
    auto resolved = whatwg::parse(first_page, base ? &base.value() : nullptr);
    return resolved ? std::string(resolved->href()) : std::string(local_page_origin);
}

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

// The startup page shows for a few hundred milliseconds before it hands over;
// the name is resolved meanwhile. An address needs no lookup.
void look_up_early(WebKitNetworkSession* session, const std::string& host) {
    if (host.empty() || host.front() == '[' || g_hostname_is_ip_address(host.c_str())) return;
    webkit_network_session_prefetch_dns(session, host.c_str());
}

// The window may have been closed while the first load waited.
void present_window_of(WebKitWebView* web_view) {
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(web_view));
    if (root == nullptr) return;
    gtk_window_present(GTK_WINDOW(root));
    gtk_widget_grab_focus(GTK_WIDGET(web_view));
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

class gtk_window_builder final : public window_builder {
public:
    gtk_window_builder(window_surroundings surroundings, std::string label, std::string first_page)
        : app_(surroundings.app),
          web_context_(surroundings.web_context),
          menu_(surroundings.menu),
          link_(surroundings.link),
          context_(std::move(surroundings.context)),
          label_(std::move(label)),
          first_page_(std::move(first_page)) {}

    window_builder& title(std::string value) override {
        title_ = std::move(value);
        return *this;
    }
    window_builder& inner_size(double width, double height) override {
        width_ = width;
        height_ = height;
        return *this;
    }
    window_builder& min_inner_size(double width, double height) override {
        min_width_ = width;
        min_height_ = height;
        return *this;
    }
    window_builder& set_resizable(resizable value) override {
        resizable_ = value;
        return *this;
    }
    window_builder& set_zoom_hotkeys(zoom_hotkeys value) override {
        zoom_hotkeys_ = value;
        return *this;
    }
    window_builder& initialization_script(std::string source, script_frames frames) override {
        scripts_.push_back({std::move(source), frames});
        return *this;
    }
    window_builder& on_navigation(navigation_handler handler) override {
        on_navigation_ = std::move(handler);
        return *this;
    }
    window_builder& on_new_window(new_window_handler handler) override {
        on_new_window_ = std::move(handler);
        return *this;
    }
    window_builder& failure_page(whatwg::url app_url) override {
        failure_page_app_url_ = std::move(app_url);
        return *this;
    }
    window_builder& top_frame_allowed(std::vector<std::string> patterns) override {
        top_frame_patterns_ = std::move(patterns);
        return *this;
    }

    window_builder& expected_host(std::string host) override {
        expected_host_ = std::move(host);
        return *this;
    }

    result<window_handle> build() override {
        auto session = persistent_network_session(context_->config.identifier);
        if (!session) return std::move(session).error();
        unkept_data_folder_ = unwritable_data_folder(context_->config.identifier);
        look_up_early(session.value().get(), expected_host_);
        auto content = user_content();
        auto web_view = create_web_view(session.value().get(), content.get());
        if (!web_view) return std::move(web_view).error();
        mark_startup_phase("web view created");
        auto window = create_window();
        if (!window) return std::move(window).error();
        place_web_view(window.value(), web_view.value());
        attach_window_controls(window.value(), web_view.value());
        mark_startup_phase("window built");
        // Presented once the first load has started, so the engine launches the
        // page's web process before the window's first frame is drawn.
        load_behind_top_frame_rules(web_view.value(), context_->config.identifier,
                                    top_frame_patterns_, first_address(first_page_),
                                    present_window_of);
        return window_handle{label_};
    }

private:
    struct script_entry {
        std::string source;
        script_frames frames;
    };

    // The initialization scripts and the page bridge.
    gobject_ptr<WebKitUserContentManager> user_content() const {
        auto content =
            gobject_ptr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
        for (const auto& script : scripts_) {
            add_user_script(content.get(), script.source, script.frames);
        }
        install_page_bridge(content.get(), *context_);
        return content;
    }

    // The web view with its defaults, and the window's state that its signals reach.
    result<WebKitWebView*> create_web_view(WebKitNetworkSession* session,
                                           WebKitUserContentManager* content) {
        auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                                      web_context_, "network-session", session,
                                                      "user-content-manager", content, nullptr));
        if (web_view == nullptr) {
            return error{error_kind::platform, "cannot create the web view"};
        }
        gtk_widget_set_name(GTK_WIDGET(web_view), label_.c_str());
        state_ = &hold_main_window(std::make_unique<main_window>(
            web_view, context_, std::move(on_navigation_), std::move(on_new_window_)));
        apply_webview_defaults(web_view);
        if (failure_page_app_url_) {
            state_->failure_page = make_failure_page(web_view, std::move(*failure_page_app_url_));
        }
        connect_web_view_signals(*state_);
        if (link_ != nullptr) link_->set(*state_);
        return web_view;
    }

    result<GtkWidget*> create_window() const {
        GtkWidget* window = gtk_application_window_new(app_);
        if (window == nullptr) return error{error_kind::platform, "cannot create the window"};
        gtk_widget_set_name(window, label_.c_str());
        gtk_window_set_title(GTK_WINDOW(window), title_.c_str());
        gtk_window_set_resizable(GTK_WINDOW(window), resizable_ == resizable::yes);
        return window;
    }

    // The web view under the menu bar, at the configured inner and minimum sizes.
    void place_web_view(GtkWidget* window, WebKitWebView* web_view) const {
        // The web view's size request is the content area's minimum; the window's
        // default size gives the initial content area.
        gtk_widget_set_size_request(GTK_WIDGET(web_view), static_cast<int>(min_width_),
                                    static_cast<int>(min_height_));
        gtk_widget_set_hexpand(GTK_WIDGET(web_view), TRUE);
        gtk_widget_set_vexpand(GTK_WIDGET(web_view), TRUE);

        GtkWidget* window_content = with_menu_bar(window, web_view);
        gtk_window_set_child(GTK_WINDOW(window), window_content);
        // Application menu: the window's default size includes the bar, so its
        // height is added to keep the page area at the configured inner size.
        int menu_bar_height = 0;
        if (window_content != GTK_WIDGET(web_view)) {
            gtk_widget_measure(gtk_widget_get_first_child(window_content), GTK_ORIENTATION_VERTICAL,
                               -1, nullptr, &menu_bar_height, nullptr, nullptr);
        }
        gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(width_),
                                    static_cast<int>(height_) + menu_bar_height +
                                        client_side_title_bar_height(window, window_content));
    }

    // The application menu's bar above the web view, when the window has one,
    // and below it the notice of a data folder that keeps nothing. Returns the
    // window's content.
    GtkWidget* with_menu_bar(GtkWidget* window, WebKitWebView* web_view) const {
        GtkWidget* bar = menu_ != nullptr ? create_window_menu_bar(
                                                *menu_, GTK_APPLICATION_WINDOW(window), web_view)
                                          : nullptr;
        if (bar == nullptr && !unkept_data_folder_) return GTK_WIDGET(web_view);
        GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        if (bar != nullptr) gtk_box_append(GTK_BOX(content), bar);
        if (unkept_data_folder_) {
            gtk_box_append(GTK_BOX(content), unkept_login_bar(*unkept_data_folder_));
        }
        gtk_box_append(GTK_BOX(content), GTK_WIDGET(web_view));
        return content;
    }

    // The window's share of its state: the zoom keys and the outside-drop guard
    // act on the window. The drop guard takes the web view's drop targets as
    // they are now, with every controller of the web view added.
    void attach_window_controls(GtkWidget* window, WebKitWebView* web_view) {
        state_->window = window;
        if (zoom_hotkeys_ == zoom_hotkeys::enabled) state_->zoom.emplace(web_view);
        state_->drops.emplace(web_view);
        connect_window_signals(*state_);
    }

    // borrowed
    GtkApplication* app_;
    WebKitWebContext* web_context_;
    const installed_menu* menu_;
    main_window_link* link_;
    main_window* state_ = nullptr;  // the web view's, once it is made
    // owned
    std::shared_ptr<const application_context> context_;
    std::string label_;
    std::string first_page_;
    std::string title_;
    double width_ = 800, height_ = 600, min_width_ = 0, min_height_ = 0;
    resizable resizable_ = resizable::yes;
    zoom_hotkeys zoom_hotkeys_ = zoom_hotkeys::disabled;
    std::vector<script_entry> scripts_;
    std::optional<whatwg::url> failure_page_app_url_;
    std::vector<std::string> top_frame_patterns_;
    std::string expected_host_;
    std::optional<std::string> unkept_data_folder_;
    navigation_handler on_navigation_;
    new_window_handler on_new_window_;
};

}  // namespace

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

std::unique_ptr<window_builder> make_window_builder(window_surroundings surroundings,
                                                    std::string label, std::string first_page) {
    return std::make_unique<gtk_window_builder>(std::move(surroundings), std::move(label),
                                                std::move(first_page));
}

}  // namespace quolvex::gtk
