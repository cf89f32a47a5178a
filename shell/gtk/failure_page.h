#pragma once

// The client's failure page in place of the engine's own error text. What it
// says and when the window retries, reloads or hands an address over is decided
// by the recovery machine (src/recovery_machine.h); this is its adapter: the
// machine's actions carried out on the web view with one timer. The engine's
// reports are read into the machine's events by engine_reports.h.

#include <webkit/webkit.h>

#include <memory>

#include "navigation_policy.h"
#include "recovery_machine.h"
#include "whatwg/url.h"

namespace quolvex::gtk {

class failure_page_controller;
struct failure_page_deleter {
    void operator()(failure_page_controller* controller) const noexcept;
};
using failure_page_ptr = std::unique_ptr<failure_page_controller, failure_page_deleter>;

// Made once the web view is created, and kept no longer than the web view or
// `navigation`, whose presses the failure page's buttons spend. A retry of an
// address off the application's host goes to `app_url` instead.
failure_page_ptr make_failure_page(WebKitWebView* web_view, whatwg::url app_url,
                                   navigation_policy_state& navigation);

// Tells the machine `event` and carries out its answer; true when the answer
// refuses what is being decided on (a navigation, a response, the engine's own
// error page), which the failure page then stands in for.
bool tell_failure_page(failure_page_controller& page, const recovery_input& event) noexcept;

// The web view's `decide-policy` for a navigation or a response: true when the
// failure page refused it.
bool decide_on_navigation(failure_page_controller& page,
                          WebKitNavigationPolicyDecision* decision) noexcept;
bool decide_on_response(failure_page_controller& page,
                        WebKitResponsePolicyDecision* decision) noexcept;

}  // namespace quolvex::gtk
