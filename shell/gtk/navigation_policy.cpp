#include "navigation_policy.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "default_handler.h"
#include "engine_reports.h"
#include "gobject_ptr.h"
#include "private_folder.h"
#include "startup_timeline.h"

namespace quolvex::gtk {

navigation_policy_state::navigation_policy_state(navigation_handler navigation,
                                                 new_window_handler new_window)
    : on_navigation(std::move(navigation)),
      on_new_window(std::move(new_window)),
      open([this](std::string_view uri) {
          activation.use(spending);
          launch_default_handler(uri);
      }) {}

navigation_policy_state::~navigation_policy_state() {
    if (count_presses_source != 0) g_source_remove(count_presses_source);
}

namespace {

const char* request_uri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    return request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
}

void count_waiting_presses(navigation_policy_state& state) {
    if (state.count_presses_source != 0) g_source_remove(state.count_presses_source);
    state.count_presses_source = 0;
    const auto now = activation_tracker::clock::now();
    for (; state.presses_waiting > 0; --state.presses_waiting) state.activation.note_press(now);
}

}  // namespace

// Presses wait to be counted (see `count_press`), but on a busy main loop the page's
// answer to a press can come back before they are. A decision the page took with a
// gesture while the latest counted press is spent, or there is none, can only be a
// waiting press's: it is counted for it. Each press still earns one hand-over at most.
user_activation activation_for(navigation_policy_state& state, WebKitNavigationAction* action) {
    const bool gesture = webkit_navigation_action_is_user_gesture(action) != FALSE;
    const auto now = activation_tracker::clock::now();
    if (gesture && state.presses_waiting > 0 &&
        state.activation.state(state.activation.latest(), now) != user_activation::present) {
        count_waiting_presses(state);
    }
    state.spending = state.activation.latest();
    return state.activation.state_for_gesture(gesture, now);
}

namespace {

// WebKitGTK does not say which frame a navigation action is for. Here only the
// gesture that the engine saw in the navigating frame counts: a press elsewhere
// in the window is no frame's. The top frame is kept on the internal pages by the
// engine's content rules (see `top_frame_rules`); a load they hold back comes back
// through `load-failed`, where it is the top frame's, and the handler is asked
// again, with the press that was the latest when the navigation was asked for.
bool allows_navigation(navigation_policy_state& state, WebKitNavigationAction* action) {
    const char* uri = request_uri(action);
    if (uri == nullptr || !state.on_navigation) return false;
    const navigation_description how{uri, frame_kind::either, activation_for(state, action),
                                     method_of(webkit_navigation_action_get_request(action))};
    if (!state.on_navigation(how, state.open)) return false;
    state.recent.remember(
        uri, {state.spending, how.method, webkit_navigation_action_is_redirect(action) != FALSE});
    return true;
}

void answer_new_window(navigation_policy_state& state, WebKitNavigationAction* action) {
    const char* uri = request_uri(action);
    if (uri == nullptr || !state.on_new_window) return;
    const new_window_request how{uri, activation_for(state, action),
                                 method_of(webkit_navigation_action_get_request(action)),
                                 window_features{}};
    // No window is ever created, whatever the handler answers.
    (void)state.on_new_window(how, state.open);
}

// The client saves no files: a top document that the engine would start to save
// is not fetched at all. The load then ends without a page, which the failure
// page tells when nothing of the application is shown.
bool would_download_document(WebKitResponsePolicyDecision* decision) {
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return false;
    if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return true;
    return is_attachment(webkit_response_policy_decision_get_response(decision));
}

}  // namespace

gboolean decide_navigation_policy(navigation_policy_state& state, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type) noexcept {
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
            case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
                if (would_download_document(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
                    webkit_policy_decision_ignore(decision);
                    return TRUE;
                }
                return FALSE;
            default: return FALSE;
        }
    } catch (...) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
}

void answer_create(navigation_policy_state& state, WebKitNavigationAction* action) noexcept {
    try {
        answer_new_window(state, action);
    } catch (...) {
    }
}

namespace {

// The content rules' refusal; WebKitGTK has no name for this code.
constexpr int blocked_by_content_rules = 104;

}  // namespace

// A top-frame load that the content rules held back: nothing was requested, the
// page stays, and the navigation handler decides on it as the top frame's.
held_back_load take_held_back_load(navigation_policy_state& state, const char* uri,
                                   const GError* failure) noexcept {
    if (failure == nullptr || failure->domain != WEBKIT_POLICY_ERROR ||
        failure->code != blocked_by_content_rules || uri == nullptr) {
        return {};
    }
    held_back_load held{true, std::nullopt};
    try {
        // The press it was asked with, not one that came while the engine was
        // deciding: a hand-over belongs to the press that earned it. A load that
        // is no longer remembered is spent by no press and taken as a form post.
        const remembered_navigation asked = state.recent.recall(uri);
        state.spending = asked.press;
        const navigation_description how{
            uri, frame_kind::main,
            state.activation.state(asked.press, activation_tracker::clock::now()), asked.method};
        bool handed_over = false;
        const uri_opener open = [&](std::string_view target) {
            handed_over = true;
            state.open(target);
        };
        // The handler lets through only what belongs in the window, which the
        // rules hold back only when the server sent it elsewhere.
        const bool internal = state.on_navigation && state.on_navigation(how, open);
        if (!handed_over) held.redirected_to = state.recent.redirect_target(uri, internal);
    } catch (...) {
    }
    return held;
}

namespace {

// Input is dispatched before the engine's messages (its run loop dispatches them
// at G_PRIORITY_HIGH_IDLE), so a press could be counted before a decision that
// the page took earlier, before it saw the press, and that decision would spend
// it. Presses are counted after the messages already waiting, and before the next
// redraw (GDK_PRIORITY_REDRAW).
constexpr int count_presses_priority = G_PRIORITY_HIGH_IDLE + 10;

gboolean on_count_presses(gpointer data) noexcept {
    auto& state = *static_cast<navigation_policy_state*>(data);
    state.count_presses_source = 0;
    count_waiting_presses(state);
    return G_SOURCE_REMOVE;
}

void count_press(navigation_policy_state& state) {
    ++state.presses_waiting;
    if (state.count_presses_source == 0) {
        state.count_presses_source =
            g_idle_add_full(count_presses_priority, on_count_presses, &state, nullptr);
    }
}

// A button pressed anywhere in the window, seen before the page sees it and
// passed on unchanged. Key presses are counted by the window's one key handler,
// which knows a held key's repeats (`note_key_press`).
gboolean on_window_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) noexcept {
    auto& state = *static_cast<navigation_policy_state*>(data);
    try {
        switch (gdk_event_get_event_type(event)) {
            case GDK_BUTTON_PRESS:
            case GDK_TOUCH_BEGIN: count_press(state); break;
            default: break;
        }
    } catch (...) {
    }
    return FALSE;
}

// The engine's content rules: every top-frame document is blocked, except those
// that match one of `patterns`.
std::string top_frame_rules(const std::vector<std::string>& patterns) {
    nlohmann::json rules = nlohmann::json::array();
    rules.push_back(
        {{"trigger",
          {{"url-filter", ".*"}, {"resource-type", {"document"}}, {"load-context", {"top-frame"}}}},
         {"action", {{"type", "block"}}}});
    for (const std::string& pattern : patterns) {
        rules.push_back({{"trigger",
                          {{"url-filter", pattern},
                           {"resource-type", {"document"}},
                           {"load-context", {"top-frame"}}}},
                         {"action", {{"type", "ignore-previous-rules"}}}});
    }
    return rules.dump();
}

// The first load waits for the rules, so the top frame is never unguarded.
struct first_load {
    gobject_ptr<WebKitWebView> web_view;
    std::string address;
    std::string rules;
    // Names the compiled rules after their text, so changed rules are compiled anew.
    std::string identifier;
    std::function<void(WebKitWebView*)> load_started;
    std::function<void(error)> unguarded;
    // The cache folder failed, and a private folder was tried.
    bool private_store_tried = false;
};

// Adds the rules and starts the first load. Without rules the window would show
// nothing unguarded: the start fails.
void start_first_load(first_load& load, WebKitUserContentFilter* filter, const GError* failure) {
    if (filter == nullptr) {
        if (GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(load.web_view.get()))) {
            gtk_window_destroy(GTK_WINDOW(root));
        }
        if (load.unguarded) {
            load.unguarded(
                error{error_kind::platform, std::string("cannot set up the navigation guard: ") +
                                                (failure ? failure->message : "unknown error")});
        }
        return;
    }
    mark_startup_phase("navigation guard rules ready");
    webkit_user_content_manager_add_filter(
        webkit_web_view_get_user_content_manager(load.web_view.get()), filter);
    webkit_web_view_load_uri(load.web_view.get(), load.address.c_str());
    if (load.load_started) load.load_started(load.web_view.get());
}

void on_top_frame_rules_compiled(GObject* store, GAsyncResult* outcome, gpointer data) noexcept;

// Compiles the rules into a folder of the process's own, when one can be made.
bool compile_in_private_store(std::unique_ptr<first_load>& load) {
    if (load->private_store_tried) return false;
    load->private_store_tried = true;
    // The engine keeps compiled rules mapped from their file: the folder goes
    // with the web view.
    auto folder = make_private_folder(G_OBJECT(load->web_view.get()), "content-rules");
    if (!folder) return false;
    auto store = gobject_ptr<WebKitUserContentFilterStore>::adopt(
        webkit_user_content_filter_store_new(folder->c_str()));
    g_autoptr(GBytes) source = g_bytes_new(load->rules.data(), load->rules.size());
    const std::string identifier = load->identifier;
    webkit_user_content_filter_store_save(store.get(), identifier.c_str(), source, nullptr,
                                          on_top_frame_rules_compiled, load.release());
    return true;
}

// A cache folder that cannot be written (a file in its place, no permission, a
// full disk) fails the compilation: then the rules are compiled where the
// process alone writes, and only when no such place exists does the start fail.
void on_top_frame_rules_compiled(GObject* store, GAsyncResult* outcome, gpointer data) noexcept {
    std::unique_ptr<first_load> load(static_cast<first_load*>(data));
    g_autoptr(GError) failure = nullptr;
    g_autoptr(WebKitUserContentFilter) filter = webkit_user_content_filter_store_save_finish(
        WEBKIT_USER_CONTENT_FILTER_STORE(store), outcome, &failure);
    if (filter == nullptr) {
        try {
            if (compile_in_private_store(load)) return;
        } catch (...) {
        }
    }
    start_first_load(*load, filter, failure);
}

// Rules compiled by an earlier start for the same application URL are loaded as
// they are; only new rules are compiled.
void on_top_frame_rules_loaded(GObject* store, GAsyncResult* outcome, gpointer data) noexcept {
    g_autoptr(WebKitUserContentFilter) filter = webkit_user_content_filter_store_load_finish(
        WEBKIT_USER_CONTENT_FILTER_STORE(store), outcome, nullptr);
    if (filter == nullptr) {
        auto* load = static_cast<first_load*>(data);
        g_autoptr(GBytes) source = g_bytes_new(load->rules.data(), load->rules.size());
        webkit_user_content_filter_store_save(WEBKIT_USER_CONTENT_FILTER_STORE(store),
                                              load->identifier.c_str(), source, nullptr,
                                              on_top_frame_rules_compiled, data);
        return;
    }
    std::unique_ptr<first_load> load(static_cast<first_load*>(data));
    start_first_load(*load, filter, nullptr);
}

}  // namespace

void note_key_press(navigation_policy_state& state) { count_press(state); }

void track_user_activation(GtkWidget* window, navigation_policy_state& state) {
    GtkEventController* presses = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(presses, GTK_PHASE_CAPTURE);
    g_signal_connect(presses, "event", G_CALLBACK(on_window_event), &state);
    gtk_widget_add_controller(window, presses);
}

// The rules are ready (loaded, or compiled in a few milliseconds) before the
// first load, which then starts before the window is presented and lets the
// first frame show the page sooner.
void load_behind_top_frame_rules(WebKitWebView* web_view, const std::string& cache_name,
                                 const std::vector<std::string>& patterns, std::string address,
                                 std::function<void(WebKitWebView*)> load_started,
                                 std::function<void(error)> unguarded) {
    g_autofree char* rules_dir =
        g_build_filename(g_get_user_cache_dir(), cache_name.c_str(), "content-rules", nullptr);
    auto store = gobject_ptr<WebKitUserContentFilterStore>::adopt(
        webkit_user_content_filter_store_new(rules_dir));
    std::string rules = top_frame_rules(patterns);
    g_autofree char* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, rules.c_str(),
                                                            static_cast<gssize>(rules.size()));
    std::string identifier = std::string("top-frame-") + digest;
    webkit_user_content_filter_store_load(
        store.get(), identifier.c_str(), nullptr, on_top_frame_rules_loaded,
        new first_load{gobject_ptr<WebKitWebView>::retain(web_view), std::move(address),
                       std::move(rules), identifier, std::move(load_started),
                       std::move(unguarded)});
}

}  // namespace quolvex::gtk
