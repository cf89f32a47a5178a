/*
 * Builds a window around one web view. The setters only gather values; `build` resolves the first
 * address, prepares the scheme, session, scripts and page bridge, makes the web view from them,
 * puts it in a GTK window and starts the load. The navigation handlers collected by the builder
 * pass to the web view, whose signal callbacks parse the requested address and ask them. The
 * configured size is that of the page area, so the heights of the menu bar and of a title bar
 * drawn by the window are added to it.
 */
#include "main_window.h"

#include <webkit/webkit.h>

#include <algorithm>
#include <string>

#include "asset_scheme.h"
#include "gobject_ptr.h"
#include "gtk_application.h"
#include "menu.h"
#include "navigation.h"
#include "page_bridge.h"
#include "spelling.h"
#include "webview_defaults.h"
#include "website_data.h"
#include "zoom.h"

namespace quolvex::gtk {
namespace {

// What the web view's signal handlers need; owned by the web view and released
// with it, after its handlers are gone.
struct web_view_state {
    // Empty until the builder is given one; every navigation is then allowed.
    navigation_handler on_navigation;
    // Empty until the builder is given one; requests are then dropped unreported. The page gets no
    // window in either case.
    new_window_handler on_new_window;
};

// A target the parser refuses is let through: only parsed URLs reach the handler.
bool allows_navigation(const web_view_state& state, const char* uri) {
    if (uri == nullptr || !state.on_navigation) return true;
    auto target = whatwg::parse(uri);
    if (!target) return true;
    return state.on_navigation(*target);
}

// A request the parser refuses is refused without asking the handler.
void answer_new_window(const web_view_state& state, const char* uri) {
    if (uri == nullptr || !state.on_new_window) return;
    auto target = whatwg::parse(uri);
    if (!target) return;
    // No window is ever created, whatever the handler answers.
    (void)state.on_new_window(*target, window_features{});
}

// The string belongs to the request inside `action`, so it is good only while the signal handler
// runs.
const char* request_uri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    return request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
}

// TRUE tells WebKit that the decision has been made here, FALSE leaves it to the engine's default
// handling. A path that returns TRUE therefore settles `decision` first.
gboolean on_web_view_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) noexcept {
    const auto& state = *static_cast<const web_view_state*>(data);
    try {
        switch (type) {
            case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
                auto* action = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                if (allows_navigation(state, request_uri(action))) return FALSE;
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
                // Answered here, so `create` never follows and the request is handed
                // over exactly once.
                auto* action = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                answer_new_window(state, request_uri(action));
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            default:
                // Other decisions, such as those about a response, stay with the engine.
                return FALSE;
        }
    } catch (...) {
        // A handler that throws counts as a refusal, and the exception stops here because the
        // caller is C code.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
}

// `window.open` after a user gesture arrives only here.
GtkWidget* on_web_view_create(WebKitWebView*, WebKitNavigationAction* action,
                              gpointer data) noexcept {
    try {
        answer_new_window(*static_cast<const web_view_state*>(data), request_uri(action));
    } catch (...) {
    }
    // Also reached after an exception. A null widget tells WebKit that no web view was made for
    // the request.
    return nullptr;
}

std::string first_address(const std::string& first_page) {
    // The default page is addressed by the bare origin, without the file name in its path.
    if (first_page == "index.html") return std::string(local_page_origin);
    auto base = whatwg::parse(local_page_origin);
    // A relative name such as "help.html" lands under the local origin, while an absolute address
    // ignores the base and keeps its own host. Text that cannot be parsed falls back to the local
    // origin.
    auto resolved = whatwg::parse(first_page, base ? &base.value() : nullptr);
    return resolved ? std::string(resolved->href()) : std::string(local_page_origin);
}

// "null" for data URLs and addresses without a host; otherwise scheme://host[:port].
std::string window_origin_of(std::string_view address) {
    auto url = whatwg::parse(address);
    if (!url || url->scheme() == "data" || !url->has_host() || url->hostname().empty()) {
        return "null";
    }
    std::string origin;
    origin.append(url->scheme()).append("://").append(url->hostname());
    // The URL standard leaves a scheme's default port empty: over https, port 443 adds nothing and
    // 8443 is appended after a colon.
    if (!url->port().empty()) origin.append(":").append(url->port());
    return origin;
}

// Where the window draws its own title bar (Wayland, and X11 under a
// compositing manager), the default size includes it. Realizing decides.
int client_side_title_bar_height(GtkWidget* window, GtkWidget* content) {
    // Before this the window may not have its title bar child yet, and the loop would count
    // nothing.
    gtk_widget_realize(window);
    int height = 0;
    for (GtkWidget* child = gtk_widget_get_first_child(window); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        // Apart from the content, a visible direct child is the window's own decoration. When the
        // window manager draws the title bar there is none, and the sum stays 0.
        if (child == content || !gtk_widget_get_visible(child)) continue;
        int natural = 0;
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
        height += natural;
    }
    return height;
}

// Good for one `build`: that call gives `state_` away, and `on_navigation` and `on_new_window`
// write through it, so they must come earlier. The other setters may be called in any order before
// it.
class gtk_window_builder final : public window_builder {
public:
    gtk_window_builder(GtkApplication* app, std::shared_ptr<const application_context> context,
                       std::string label, std::string first_page)
        : app_(app),
          context_(std::move(context)),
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
        // The order of calls is kept, and `build` adds the scripts to the web view in that order.
        scripts_.push_back({std::move(source), frames});
        return *this;
    }
    window_builder& on_navigation(navigation_handler handler) override {
        state_->on_navigation = std::move(handler);
        return *this;
    }
    window_builder& on_new_window(new_window_handler handler) override {
        state_->on_new_window = std::move(handler);
        return *this;
    }

    result<window_handle> build() override {
        const std::string address = first_address(first_page_);
        WebKitWebContext* web_context = webkit_web_context_get_default();
        // Done before the load below, which needs the scheme when the first page is a local one.
        // The origin passed is "null" if the address has no host.
        register_asset_scheme(web_context, context_, window_origin_of(address));
        enable_spell_checking(web_context);

        auto session = persistent_network_session(application_id);
        if (!session) return std::move(session).error();

        auto content = gobject_ptr<WebKitUserContentManager>::adopt(
            webkit_user_content_manager_new());
        for (const auto& script : scripts_) {
            // The two null lists set no address filter, so the script runs on whatever page is
            // loaded, in the frames chosen.
            WebKitUserScript* user_script = webkit_user_script_new(
                script.source.c_str(),
                script.frames == script_frames::top_level_only
                    ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                    : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
            webkit_user_content_manager_add_script(content.get(), user_script);
            // The content manager holds its own reference by now; this drops the one from
            // creation.
            webkit_user_script_unref(user_script);
        }
        install_page_bridge(content.get(), context_);

        // These three properties can be set only at construction, so the session and the content
        // manager must be ready first.
        auto* web_view = WEBKIT_WEB_VIEW(g_object_new(
            WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "network-session",
            session.value().get(), "user-content-manager", content.get(), nullptr));
        if (web_view == nullptr) {
            return error{error_kind::platform, "cannot create the web view"};
        }
        gtk_widget_set_name(GTK_WIDGET(web_view), label_.c_str());
        apply_webview_defaults(web_view);

        // Ownership moves from the builder to the web view before the handlers are connected, and
        // they receive the same pointer. From here on `state_` is null.
        web_view_state* state = state_.release();
        g_object_set_data_full(G_OBJECT(web_view), "quolvex-web-view-state", state,
                               [](gpointer data) { delete static_cast<web_view_state*>(data); });
        g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_web_view_decide_policy), state);
        g_signal_connect(web_view, "create", G_CALLBACK(on_web_view_create), state);

        GtkWidget* window = gtk_application_window_new(app_);
        if (window == nullptr) return error{error_kind::platform, "cannot create the window"};
        gtk_widget_set_name(window, label_.c_str());
        gtk_window_set_title(GTK_WINDOW(window), title_.c_str());
        gtk_window_set_resizable(GTK_WINDOW(window), resizable_ == resizable::yes);

        // The web view's size request is the content area's minimum; the window's
        // default size gives the initial content area.
        gtk_widget_set_size_request(GTK_WIDGET(web_view), static_cast<int>(min_width_),
                                    static_cast<int>(min_height_));
        gtk_widget_set_hexpand(GTK_WIDGET(web_view), TRUE);
        gtk_widget_set_vexpand(GTK_WIDGET(web_view), TRUE);

        // Application menu: the bar stands above the web view, and the window's
        // default size includes it, so the bar's height is added to keep the
        // page area at the configured inner size.
        int menu_bar_height = 0;
        GtkWidget* window_content = GTK_WIDGET(web_view);
        // Without a bar the web view itself is the window's content, and `menu_bar_height` stays
        // 0.
        if (GtkWidget* bar = create_window_menu_bar(app_, GTK_APPLICATION_WINDOW(window), web_view)) {
            window_content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            gtk_box_append(GTK_BOX(window_content), bar);
            gtk_box_append(GTK_BOX(window_content), GTK_WIDGET(web_view));
        }
        gtk_window_set_child(GTK_WINDOW(window), window_content);
        if (window_content != GTK_WIDGET(web_view)) {
            // The bar was appended first, so it is the first child. It is measured once it is
            // inside the window, where the window's styles reach it.
            gtk_widget_measure(gtk_widget_get_first_child(window_content), GTK_ORIENTATION_VERTICAL, -1,
                               nullptr, &menu_bar_height, nullptr, nullptr);
        }
        // An inner height of 600 with a bar of 30 and a title bar of 40 gives a default height of
        // 670. The content must already be set, since realizing and measuring happen inside this
        // call.
        gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(width_),
                                    static_cast<int>(height_) + menu_bar_height +
                                        client_side_title_bar_height(window, window_content));

        if (zoom_hotkeys_ == zoom_hotkeys::enabled) attach_zoom_controls(window, web_view);

        // Loading before presenting lets the first frame show the page sooner.
        webkit_web_view_load_uri(web_view, address.c_str());
        gtk_window_present(GTK_WINDOW(window));
        // Lets the page take keys without a click first.
        gtk_widget_grab_focus(GTK_WIDGET(web_view));
        // The handle carries the label, not a widget pointer; GTK keeps the window.
        return window_handle{label_};
    }

private:
    struct script_entry {
        std::string source;
        script_frames frames;
    };

    // borrowed
    GtkApplication* app_;
    // owned
    std::shared_ptr<const application_context> context_;
    std::string label_;
    std::string first_page_;
    std::string title_;
    // A minimum of 0 asks for no more than the web view's own smallest size.
    double width_ = 800, height_ = 600, min_width_ = 0, min_height_ = 0;
    resizable resizable_ = resizable::yes;
    zoom_hotkeys zoom_hotkeys_ = zoom_hotkeys::disabled;
    std::vector<script_entry> scripts_;
    // Made with the builder, so the handler setters have somewhere to write before the web view
    // exists.
    std::unique_ptr<web_view_state> state_ = std::make_unique<web_view_state>();
};

}  // namespace

std::unique_ptr<window_builder> make_window_builder(
    GtkApplication* app, std::shared_ptr<const application_context> context, std::string label,
    std::string first_page) {
    return std::make_unique<gtk_window_builder>(app, std::move(context), std::move(label),
                                                std::move(first_page));
}

}  // namespace quolvex::gtk
