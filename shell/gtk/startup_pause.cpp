/*
 * Holds back a response that comes too soon after a navigation leaves a local page.
 * navigation_asked notes the time, hold_answer keeps the decision and starts a timer for the rest
 * of the pause, and on_pause_over lets the decision through. The noted time is cleared once an
 * answer has been measured against it, so one navigation delays at most one answer.
 */
#include "startup_pause.h"

#include "load_failure.h"
#include "local_page.h"

namespace quolvex::gtk {

startup_pause::~startup_pause() {
    // The timer carries a bare `this`, so it must not outlive the object.
    if (timer_ != 0) g_source_remove(timer_);
}

void startup_pause::navigation_asked(WebKitWebView* web_view,
                                     WebKitNavigationPolicyDecision* decision) noexcept {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    WebKitURIRequest* request =
        action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
    const char* target = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    // A redirect continues the navigation asked for.
    if (action != nullptr && webkit_navigation_action_is_redirect(action)) return;
    const char* shown = webkit_web_view_get_uri(web_view);
    if (target != nullptr && !is_local_page(target) && shown != nullptr && is_local_page(shown) &&
        !is_failure_page(shown)) {
        asked_ = std::chrono::steady_clock::now();
    } else {
        asked_.reset();
    }
}

bool startup_pause::hold_answer(WebKitResponsePolicyDecision* decision) noexcept {
    if (!asked_ || held_ || !webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
        return false;
    }
    // Rounded up so that the pause is never cut short: asked 45.3 ms ago, 120 - 45.3 = 74.7 gives
    // a 75 ms timer. From 120 ms on nothing is left and the answer is not held.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        *asked_ + startup_card_pause - std::chrono::steady_clock::now());
    asked_.reset();
    if (left.count() <= 0) return false;
    held_ = gobject_ptr<WebKitPolicyDecision>::retain(WEBKIT_POLICY_DECISION(decision));
    timer_ = g_timeout_add(static_cast<guint>(left.count()), on_pause_over, this);
    return true;
}

gboolean startup_pause::on_pause_over(gpointer data) noexcept {
    auto& self = *static_cast<startup_pause*>(data);
    // The source ends with this call; a stale id would make the destructor remove it again.
    self.timer_ = 0;
    // The engine's own answer to a document it can show, which the navigation
    // policy let through.
    const gobject_ptr<WebKitPolicyDecision> decision = std::move(self.held_);
    webkit_policy_decision_use(decision.get());
    return G_SOURCE_REMOVE;
}

}  // namespace quolvex::gtk
