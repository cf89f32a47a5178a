#pragma once

// The glue between the web view's navigation signals and the client's navigation
// and new-window handlers: decide-policy, create, the user's activation in the
// window, and the top-frame content rules with the loads they hold back.

#include <webkit/webkit.h>

#include <functional>
#include <string>
#include <vector>

#include "window_shell.h"

namespace quolvex::gtk {

// What the handlers of one web view share; it goes with the web view.
struct navigation_policy_state;

// Call first on a new web view, so that a load the top-frame rules held back
// shows no error page.
navigation_policy_state& attach_navigation_policy(WebKitWebView* web_view,
                                                  navigation_handler on_navigation,
                                                  new_window_handler on_new_window);

// Presses count as the user's activation wherever they land in `window`; the
// page still receives every event.
void track_user_activation(GtkWidget* window, navigation_policy_state& state);

// Compiles the top-frame content rules from `patterns` (into the cache folder
// named `cache_name`), adds them to the web view and only then loads `address`,
// then calls `load_started`. Without its rules the window shows nothing: it is
// closed.
void load_behind_top_frame_rules(WebKitWebView* web_view, const std::string& cache_name,
                                 const std::vector<std::string>& patterns, std::string address,
                                 std::function<void(WebKitWebView*)> load_started);

}  // namespace quolvex::gtk
