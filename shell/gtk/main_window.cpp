#include "main_window.h"

#include <webkit/webkit.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "asset_scheme.h"
#include "failure_page.h"
#include "gobject_ptr.h"
#include "gtk_application.h"
#include "menu.h"
#include "navigation.h"
#include "page_bridge.h"
#include "user_script.h"
#include "startup_timeline.h"
#include "spelling.h"
#include "webview_defaults.h"
#include "website_data.h"
#include "zoom.h"

namespace quolvex::gtk {
namespace {

// Held-back top-frame loads are remembered this long, so that the hand-over after
// the engine refused one knows how it was asked for.
constexpr std::size_t remembered_actions = 16;

// A navigation that the top-frame rules may still hold back.
struct allowed_action {
    std::string uri;
    bool user_gesture;
    request_method method;
};

// What the web view's signal handlers need; owned by the web view and released
// with it, after its handlers are gone.
struct web_view_state {
    navigation_handler on_navigation;
    new_window_handler on_new_window;
    activation_tracker activation;
    std::deque<allowed_action> recent;
    // The shell's opener: the hand-over uses up the activation that allowed it.
    uri_opener open = [this](std::string_view uri) {
        activation.use();
        launch_default_handler(uri);
    };
};

const char* request_uri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    return request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
}

request_method method_of(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* method = request != nullptr ? webkit_uri_request_get_http_method(request) : nullptr;
    return method != nullptr && g_ascii_strcasecmp(method, "GET") != 0 &&
                   g_ascii_strcasecmp(method, "HEAD") != 0
               ? request_method::post
               : request_method::get;
}

// WebKitGTK does not say which frame a navigation action is for. The top frame is
// kept on the internal pages by the engine's content rules (see `top_frame_rules`);
// a load they hold back comes back through `load-failed`, where it is the top
// frame's, and the handler is asked again.
bool allows_navigation(web_view_state& state, WebKitNavigationAction* action) {
    const char* uri = request_uri(action);
    if (uri == nullptr || !state.on_navigation) return false;
    const bool gesture = webkit_navigation_action_is_user_gesture(action);
    const navigation_description how{
        uri, frame_kind::either,
        state.activation.state(activation_tracker::clock::now(), gesture), method_of(action)};
    if (!state.on_navigation(how, state.open)) return false;
    state.recent.push_back({uri, gesture, how.method});
    if (state.recent.size() > remembered_actions) state.recent.pop_front();
    return true;
}

void answer_new_window(web_view_state& state, WebKitNavigationAction* action) {
    const char* uri = request_uri(action);
    if (uri == nullptr || !state.on_new_window) return;
    const new_window_request how{
        uri,
        state.activation.state(activation_tracker::clock::now(),
                               webkit_navigation_action_is_user_gesture(action)),
        method_of(action), window_features{}};
    // No window is ever created, whatever the handler answers.
    (void)state.on_new_window(how, state.open);
}

gboolean on_web_view_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) noexcept {
    auto& state = *static_cast<web_view_state*>(data);
    try {
        switch (type) {
            case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
                auto* action = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                if (allows_navigation(state, action)) return FALSE;
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
                // Answered here, so `create` never follows and the request is handed
                // over at most once.
                auto* action = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                answer_new_window(state, action);
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            default:
                return FALSE;
        }
    } catch (...) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
}

// `window.open` after a user gesture arrives only here.
GtkWidget* on_web_view_create(WebKitWebView*, WebKitNavigationAction* action,
                              gpointer data) noexcept {
    try {
        answer_new_window(*static_cast<web_view_state*>(data), action);
    } catch (...) {
    }
    return nullptr;
}

// The content rules' refusal; WebKitGTK has no name for this code.
constexpr int blocked_by_content_rules = 104;

// A top-frame load that the content rules held back: nothing was requested, the
// page stays, and the navigation handler decides on it as the top frame's.
gboolean on_web_view_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* failure,
                                 gpointer data) noexcept {
    if (failure == nullptr || failure->domain != WEBKIT_POLICY_ERROR ||
        failure->code != blocked_by_content_rules || uri == nullptr) {
        return FALSE;
    }
    auto& state = *static_cast<web_view_state*>(data);
    try {
        bool gesture = false;
        request_method method = request_method::get;
        for (auto it = state.recent.rbegin(); it != state.recent.rend(); ++it) {
            if (it->uri == uri) {
                gesture = it->user_gesture;
                method = it->method;
                break;
            }
        }
        const navigation_description how{
            uri, frame_kind::main, state.activation.state(activation_tracker::clock::now(), gesture),
            method};
        if (state.on_navigation) (void)state.on_navigation(how, state.open);
    } catch (...) {
    }
    return TRUE;
}

// A key or button pressed anywhere in the window, seen before the page sees it
// and passed on unchanged.
gboolean on_window_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) noexcept {
    switch (gdk_event_get_event_type(event)) {
        case GDK_KEY_PRESS:
        case GDK_BUTTON_PRESS:
        case GDK_TOUCH_BEGIN:
            static_cast<web_view_state*>(data)->activation.note_press(
                activation_tracker::clock::now());
            break;
        default:
            break;
    }
    return FALSE;
}

// The engine's content rules: every top-frame document is blocked, except those
// that match one of `patterns`.
std::string top_frame_rules(const std::vector<std::string>& patterns) {
    nlohmann::json rules = nlohmann::json::array();
    rules.push_back({{"trigger", {{"url-filter", ".*"}, {"resource-type", {"document"}},
                                  {"load-context", {"top-frame"}}}},
                     {"action", {{"type", "block"}}}});
    for (const std::string& pattern : patterns) {
        rules.push_back({{"trigger", {{"url-filter", pattern}, {"resource-type", {"document"}},
                                      {"load-context", {"top-frame"}}}},
                         {"action", {{"type", "ignore-previous-rules"}}}});
    }
    return rules.dump();
}

// The first load waits for the rules, so the top frame is never unguarded.
struct first_load {
    gobject_ptr<WebKitWebView> web_view;
    std::string address;
};

void on_top_frame_rules_compiled(GObject* store, GAsyncResult* outcome, gpointer data) noexcept {
    std::unique_ptr<first_load> load(static_cast<first_load*>(data));
    g_autoptr(GError) failure = nullptr;
    g_autoptr(WebKitUserContentFilter) filter = webkit_user_content_filter_store_save_finish(
        WEBKIT_USER_CONTENT_FILTER_STORE(store), outcome, &failure);
    if (filter == nullptr) {
        // Without its guard the window shows nothing: it is closed.
        std::fprintf(stderr, "cannot set up the navigation guard: %s\n",
                     failure ? failure->message : "unknown error");
        if (GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(load->web_view.get()))) {
            gtk_window_destroy(GTK_WINDOW(root));
        }
        return;
    }
    webkit_user_content_manager_add_filter(
        webkit_web_view_get_user_content_manager(load->web_view.get()), filter);
    webkit_web_view_load_uri(load->web_view.get(), load->address.c_str());
}

std::string first_address(const std::string& first_page) {
    if (first_page == "index.html") return std::string(local_page_origin);
    auto base = whatwg::parse(local_page_origin);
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
    if (!url->port().empty()) origin.append(":").append(url->port());
    return origin;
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
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
        height += natural;
    }
    return height;
}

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
    window_builder& failure_page(whatwg::url app_url) override {
        failure_page_app_url_ = std::move(app_url);
        return *this;
    }
    window_builder& top_frame_allowed(std::vector<std::string> patterns) override {
        top_frame_patterns_ = std::move(patterns);
        return *this;
    }

    result<window_handle> build() override {
        const std::string address = first_address(first_page_);
        WebKitWebContext* web_context = bounded_web_context();
        register_asset_scheme(web_context, context_, window_origin_of(address));
        enable_spell_checking(web_context);

        auto session = persistent_network_session(context_->config.identifier);
        if (!session) return std::move(session).error();

        auto content = gobject_ptr<WebKitUserContentManager>::adopt(
            webkit_user_content_manager_new());
        for (const auto& script : scripts_) {
            add_user_script(content.get(), script.source, script.frames);
        }
        install_page_bridge(content.get(), context_);

        auto* web_view = WEBKIT_WEB_VIEW(g_object_new(
            WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "network-session",
            session.value().get(), "user-content-manager", content.get(), nullptr));
        if (web_view == nullptr) {
            return error{error_kind::platform, "cannot create the web view"};
        }
        gtk_widget_set_name(GTK_WIDGET(web_view), label_.c_str());

        web_view_state* state = state_.release();
        g_object_set_data_full(G_OBJECT(web_view), "quolvex-web-view-state", state,
                               [](gpointer data) { delete static_cast<web_view_state*>(data); });
        // First, so that a load the guard held back shows no error page.
        g_signal_connect(web_view, "load-failed", G_CALLBACK(on_web_view_load_failed), state);
        apply_webview_defaults(web_view);
        if (failure_page_app_url_) attach_failure_page(web_view, std::move(*failure_page_app_url_));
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
        if (GtkWidget* bar = create_window_menu_bar(app_, GTK_APPLICATION_WINDOW(window), web_view)) {
            window_content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            gtk_box_append(GTK_BOX(window_content), bar);
            gtk_box_append(GTK_BOX(window_content), GTK_WIDGET(web_view));
        }
        gtk_window_set_child(GTK_WINDOW(window), window_content);
        if (window_content != GTK_WIDGET(web_view)) {
            gtk_widget_measure(gtk_widget_get_first_child(window_content), GTK_ORIENTATION_VERTICAL, -1,
                               nullptr, &menu_bar_height, nullptr, nullptr);
        }
        gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(width_),
                                    static_cast<int>(height_) + menu_bar_height +
                                        client_side_title_bar_height(window, window_content));

        if (zoom_hotkeys_ == zoom_hotkeys::enabled) attach_zoom_controls(window, web_view);
        refuse_outside_drops(window, web_view);
        attach_startup_timeline(window, web_view);

        // Presses count as the user's activation wherever they land in the window;
        // the page still receives every event.
        GtkEventController* presses = gtk_event_controller_legacy_new();
        gtk_event_controller_set_propagation_phase(presses, GTK_PHASE_CAPTURE);
        g_signal_connect(presses, "event", G_CALLBACK(on_window_event), state);
        gtk_widget_add_controller(window, presses);

        // The rules are compiled (in a few milliseconds) before the first load, which
        // then starts before the window is presented and lets the first frame show
        // the page sooner.
        g_autofree char* rules_dir = g_build_filename(g_get_user_cache_dir(), context_->config.identifier.c_str(),
                                                      "content-rules", nullptr);
        auto store = gobject_ptr<WebKitUserContentFilterStore>::adopt(
            webkit_user_content_filter_store_new(rules_dir));
        const std::string rules = top_frame_rules(top_frame_patterns_);
        g_autoptr(GBytes) source = g_bytes_new(rules.data(), rules.size());
        webkit_user_content_filter_store_save(
            store.get(), "top-frame", source, nullptr, on_top_frame_rules_compiled,
            new first_load{gobject_ptr<WebKitWebView>::retain(web_view), address});
        gtk_window_present(GTK_WINDOW(window));
        gtk_widget_grab_focus(GTK_WIDGET(web_view));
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
    double width_ = 800, height_ = 600, min_width_ = 0, min_height_ = 0;
    resizable resizable_ = resizable::yes;
    zoom_hotkeys zoom_hotkeys_ = zoom_hotkeys::disabled;
    std::vector<script_entry> scripts_;
    std::optional<whatwg::url> failure_page_app_url_;
    std::vector<std::string> top_frame_patterns_;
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
