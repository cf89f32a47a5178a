#pragma once

// The client's failure page in place of the engine's own error text. What it
// says and when the window retries, reloads or hands an address over is decided
// by the recovery machine (src/recovery_machine.h); this is its adapter: the
// engine's reports read into the machine's events, and the machine's actions
// carried out on the web view with one timer.

#include <webkit/webkit.h>

#include <memory>
#include <string_view>

#include "navigation_policy.h"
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

// The web view's signals that the failure page answers, passed on by the window.
// Each returns true when the decision, or the engine's own error page, is
// refused: the failure page stands in for it.
bool decide_on_navigation(failure_page_controller& page,
                          WebKitNavigationPolicyDecision* decision) noexcept;
bool decide_on_response(failure_page_controller& page,
                        WebKitResponsePolicyDecision* decision) noexcept;
bool show_failed_load(failure_page_controller& page, const char* failing_uri,
                      const GError* error) noexcept;
// A top-frame load that the server sent to `target` (empty when not known), which
// the window does not show.
void show_redirect_away(failure_page_controller& page, const char* failing_uri,
                        std::string_view target) noexcept;
void show_certificate_failure(failure_page_controller& page, const char* failing_uri,
                              GTlsCertificateFlags errors) noexcept;
void note_load_event(failure_page_controller& page, WebKitLoadEvent event) noexcept;
void recover_from_process_end(failure_page_controller& page,
                              WebKitWebProcessTerminationReason reason) noexcept;

}  // namespace quolvex::gtk
