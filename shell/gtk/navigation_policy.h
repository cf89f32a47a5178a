#pragma once

// The glue between the web view's navigation signals and the client's navigation
// and new-window handlers: decide-policy, create, the user's activation in the
// window, and the top-frame content rules with the loads they hold back.

#include <webkit/webkit.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "navigation.h"
#include "recent_navigations.h"
#include "window_shell.h"

namespace quolvex::gtk {

// What the navigation handlers of one web view share.
struct navigation_policy_state {
    navigation_policy_state(navigation_handler navigation, new_window_handler new_window);
    ~navigation_policy_state();
    navigation_policy_state(const navigation_policy_state&) = delete;
    navigation_policy_state& operator=(const navigation_policy_state&) = delete;

    navigation_handler on_navigation;
    new_window_handler on_new_window;
    activation_tracker activation;
    // Presses seen but not yet counted, and the idle source that counts them.
    unsigned presses_waiting = 0;
    guint count_presses_source = 0;
    // The navigations that the top-frame rules may still hold back.
    recent_navigations recent;
    // The press that the handler being asked may spend.
    activation_tracker::press spending = 0;
    // The shell's opener: the hand-over uses up the press that allowed it.
    uri_opener open;
};

// The web view's `decide-policy`: navigations and new-window requests.
gboolean decide_navigation_policy(navigation_policy_state& state, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type) noexcept;

// The web view's `create`: `window.open` after a user gesture arrives only here.
void answer_create(navigation_policy_state& state, WebKitNavigationAction* action) noexcept;

// A top-frame load that the top-frame rules held back, as `take_held_back_load`
// found it.
struct held_back_load {
    // It was held back: no failure of the network, and nothing was requested.
    bool taken = false;
    // The server had sent the top frame there (empty: not known) and nothing
    // took it there: the window must say so, or it would stay where it was.
    std::optional<std::string> redirected_to;
};

// The web view's `load-failed`, asked before anything else: a top-frame load that
// the top-frame rules held back is decided on as the top frame's and shows no
// error page, unless it was the server's redirect that no press handed over.
held_back_load take_held_back_load(navigation_policy_state& state, const char* uri,
                                   const GError* failure) noexcept;

// Whether the user asked for `action`: the engine's gesture flag, and the latest
// press not yet spent, which becomes the press `action` would spend (`spending`).
user_activation activation_for(navigation_policy_state& state, WebKitNavigationAction* action);

// Button presses count as the user's activation wherever they land in
// `window`; the page still receives every event.
void track_user_activation(GtkWidget* window, navigation_policy_state& state);

// A key press of the user's in the window counts as activation: a new press,
// not a held key's repeat (the window's `key_record` tells them apart).
void note_key_press(navigation_policy_state& state);

// Compiles the top-frame content rules from `patterns` (into the cache folder
// named `cache_name`), adds them to the web view and only then loads `address`,
// then calls `load_started`. Without its rules the window shows nothing: it is
// closed, and `unguarded` is told why.
void load_behind_top_frame_rules(WebKitWebView* web_view, const std::string& cache_name,
                                 const std::vector<std::string>& patterns, std::string address,
                                 std::function<void(WebKitWebView*)> load_started,
                                 std::function<void(error)> unguarded);

}  // namespace quolvex::gtk
