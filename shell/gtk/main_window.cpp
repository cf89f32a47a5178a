/*
 * Collects a window's settings and turns them into a GTK window holding one web view. The setters
 * only store values; `build()` then makes the network session, the content manager, the web view
 * with its state, and the window, in that order, because each step needs results of the earlier
 * ones. The first load starts last, and its callback presents the window. The state belongs to the
 * web view, so the builder keeps only a borrowed pointer to it between the steps.
 */
#include "main_window.h"

#include <webkit/webkit.h>

#include <optional>
#include <string>

#include "early_connection.h"
#include "gobject_ptr.h"
#include "local_page.h"
#include "main_window_private.h"
#include "page_bridge.h"
#include "setup_failure.h"
#include "startup_timeline.h"
#include "user_script.h"
#include "website_data.h"
#include "webview_defaults.h"

namespace quolvex::gtk {
namespace {

// The default page is the bare local origin, without a file name. Another value is resolved
// against that origin: a relative "settings.html" becomes a page under it, while an absolute
// address stays as it is. A value that does not parse falls back to the origin, so the result is
// not an error.
std::string first_address(const std::string& first_page) {
    if (first_page == "index.html") return std::string(local_page_origin);
    auto base = whatwg::parse(local_page_origin);
    auto resolved = whatwg::parse(first_page, base ? &base.value() : nullptr);
    return resolved ? std::string(resolved->href()) : std::string(local_page_origin);
}

// The window may have been closed while the first load waited.
void present_window_of(WebKitWebView* web_view, double width, double height) {
    // The window is looked up through the web view at the time of the call, so the waiting
    // callback keeps no window pointer that could dangle.
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(web_view));
    if (root == nullptr) return;
    present_main_window(GTK_WIDGET(root), width, height);
    gtk_widget_grab_focus(GTK_WIDGET(web_view));
}

// Good for one `build()`: it moves the handlers and the failure page's address out of the members,
// so a second call would work with emptied ones.
class gtk_window_builder final : public window_builder {
public:
    gtk_window_builder(window_surroundings surroundings, std::string label, std::string first_page)
        : app_(surroundings.app),
          web_context_(surroundings.web_context),
          menu_(surroundings.menu),
          link_(surroundings.link),
          context_(std::move(surroundings.context)),
          setup_failed_(std::move(surroundings.setup_failed)),
          replaced_data_home_(std::move(surroundings.replaced_data_home)),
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
        // Call order is kept, and `user_content` adds the scripts in that same order.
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

    window_builder& expected_destination(whatwg::url address) override {
        expected_destination_ = std::move(address);
        return *this;
    }

    // Failures up to the creation of the window come back as the result's error. Failures of the
    // first load can come after this has returned, so they go to `setup_failed_` instead.
    result<window_handle> build() override {
        const data_folder data =
            website_data_folder(context_->config.identifier, replaced_data_home_);
        auto session = persistent_network_session(context_->config.identifier, data);
        if (!session) return std::move(session).error();
        // Remembered only when the folder does not keep writes; its presence is what makes the
        // layout add the notice.
        if (!data.kept) unkept_data_folder_ = data.path;
        std::string address = first_address(first_page_);
        auto content = user_content();
        if (expected_destination_) {
            // Uses the same session and content manager that the web view gets below, and reads
            // `address` before it is moved into the load.
            prepare_early_connection(session.value().get(), content.get(), address,
                                     *expected_destination_);
        }
        auto web_view = create_web_view(session.value().get(), content.get());
        if (!web_view) return std::move(web_view).error();
        mark_startup_phase("web view created");
        auto window = create_window();
        if (!window) return std::move(window).error();
        // The web view must be in the window before the controls are attached, since connecting
        // the window's signals relies on it.
        place_web_view(window.value(), web_view.value());
        attach_window_controls(window.value(), web_view.value());
        mark_startup_phase("window built");
        // Presented once the first load has started, so the engine launches the
        // page's web process before the window's first frame is drawn.
        load_behind_top_frame_rules(
            web_view.value(), context_->config.identifier, top_frame_patterns_, std::move(address),
            [width = width_, height = height_](WebKitWebView* view) {
                // The sizes are captured by value and not through `this`, because the builder may
                // be gone when the load starts.
                present_window_of(view, width, height);
            },
            [failed = setup_failed_](error failure) {
                if (failed) failed->fail(std::move(failure));
            });
        // The handle carries only the label, and the window may not have been presented yet.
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
        // The manager returned here is the builder's own reference. The web view and the
        // `main_window` state each take another, so the bridge outlasts the end of `build()`.
        install_page_bridge(content.get(), *context_);
        return content;
    }

    // The web view with its defaults, and the window's state that its signals reach.
    result<WebKitWebView*> create_web_view(WebKitNetworkSession* session,
                                           WebKitUserContentManager* content) {
        // These three properties can be set only at construction, so the session and the content
        // manager have to exist before the web view.
        auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                                      web_context_, "network-session", session,
                                                      "user-content-manager", content, nullptr));
        if (web_view == nullptr) {
            return error{error_kind::platform, "cannot create the web view"};
        }
        gtk_widget_set_name(GTK_WIDGET(web_view), label_.c_str());
        // Ownership passes to the web view, and `state_` stays valid only as long as that lives.
        state_ = &hold_main_window(std::make_unique<main_window>(
            web_view, context_, std::move(on_navigation_), std::move(on_new_window_)));
        apply_webview_defaults(web_view);
        if (failure_page_app_url_) {
            // Needs the state made above, because the failure page works with its `navigation`.
            state_->failure_page =
                make_failure_page(web_view, std::move(*failure_page_app_url_), state_->navigation);
        }
        // The state's `window`, `zoom` and `drops` are still empty here; `attach_window_controls`
        // fills them before the first load is started.
        connect_web_view_signals(*state_);
        if (link_ != nullptr) link_->set(*state_);
        return web_view;
    }

    result<GtkWidget*> create_window() const {
        // Creating it with `app_` puts it on the application's window list, where
        // `ask_main_window_before_quitting` looks for it; off that list, Quit would not ask the
        // page.
        GtkWidget* window = gtk_application_window_new(app_);
        if (window == nullptr) return error{error_kind::platform, "cannot create the window"};
        gtk_widget_set_name(window, label_.c_str());
        gtk_window_set_title(GTK_WINDOW(window), title_.c_str());
        gtk_window_set_resizable(GTK_WINDOW(window), resizable_ == resizable::yes);
        return window;
    }

    // The web view under the menu bar, no smaller than the minimum; the inner size
    // is set when the window is presented.
    void place_web_view(GtkWidget* window, WebKitWebView* web_view) const {
        // The layout borrows the folder string only for this call. It cuts fractions off the
        // minimum sizes, so 480.9 becomes 480.
        lay_out_main_window(window, web_view,
                            {menu_, unkept_data_folder_ ? &*unkept_data_folder_ : nullptr,
                             min_width_, min_height_});
    }

    // The window's share of its state: the zoom keys and the outside-drop guard
    // act on the window. The drop guard takes the web view's drop targets as
    // they are now, with every controller of the web view added.
    void attach_window_controls(GtkWidget* window, WebKitWebView* web_view) {
        state_->window = window;
        if (zoom_hotkeys_ == zoom_hotkeys::enabled) state_->zoom.emplace(web_view);
        state_->drops.emplace(web_view);
        // Comes last, when the window pointer, the zoom state and the drop guard are in place for
        // the handlers.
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
    std::shared_ptr<setup_failure> setup_failed_;
    std::optional<std::string> replaced_data_home_;
    std::string label_;
    std::string first_page_;
    std::string title_;
    // Sizes of the page area, not of the whole window. With the default height of 600, a menu bar
    // of 30 and a drawn title bar of 40, the window's default height becomes 670.
    double width_ = 800, height_ = 600, min_width_ = 0, min_height_ = 0;
    resizable resizable_ = resizable::yes;
    zoom_hotkeys zoom_hotkeys_ = zoom_hotkeys::disabled;
    std::vector<script_entry> scripts_;
    std::optional<whatwg::url> failure_page_app_url_;
    std::vector<std::string> top_frame_patterns_;
    std::optional<whatwg::url> expected_destination_;
    std::optional<std::string> unkept_data_folder_;
    navigation_handler on_navigation_;
    new_window_handler on_new_window_;
};

}  // namespace

std::unique_ptr<window_builder> make_window_builder(window_surroundings surroundings,
                                                    std::string label, std::string first_page) {
    return std::make_unique<gtk_window_builder>(std::move(surroundings), std::move(label),
                                                std::move(first_page));
}

}  // namespace quolvex::gtk
