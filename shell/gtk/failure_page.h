#pragma once

// The client's failure page in place of the engine's own error text: shown when
// the application's document cannot be loaded or keeps crashing, retried by its
// button, when the network comes back and after growing pauses, within the
// crash limit.

#include <webkit/webkit.h>

#include <memory>
#include <string_view>

#include "whatwg/url.h"

namespace quolvex::gtk {

class failure_page_controller;
struct failure_page_deleter {
    void operator()(failure_page_controller* controller) const noexcept;
};
using failure_page_ptr = std::unique_ptr<failure_page_controller, failure_page_deleter>;

// Made once the web view is created, and kept no longer than the web view. A
// retry of an address off the application's host goes to `app_url` instead.
failure_page_ptr make_failure_page(WebKitWebView* web_view, whatwg::url app_url);

// The web view's signals that the failure page answers, passed on by the window.
// A response decision: true when it was the application's document answered by
// a gateway's error or an empty 5xx, which is then refused and shown as the
// failure page.
bool refuse_gateway_failure(failure_page_controller& page,
                            WebKitResponsePolicyDecision* decision) noexcept;
// True when the failed load is now shown as the failure page.
bool show_failed_load(failure_page_controller& page, const char* failing_uri,
                      const GError* error) noexcept;
// A top-frame load that the server sent to `target` (empty when not known), which
// the window does not show.
void show_redirect_away(failure_page_controller& page, const char* failing_uri,
                        std::string_view target) noexcept;
void show_certificate_failure(failure_page_controller& page, const char* failing_uri,
                              GTlsCertificateFlags errors) noexcept;
// A navigation the engine asks about: should the page's process end while the
// top frame's GET of an application page is under way, that page is loaded
// again, not the one shown before it.
void note_navigation_request(failure_page_controller& page,
                             WebKitNavigationPolicyDecision* decision) noexcept;
void note_load_event(failure_page_controller& page, WebKitLoadEvent event) noexcept;
void recover_from_process_end(failure_page_controller& page,
                              WebKitWebProcessTerminationReason reason) noexcept;

}  // namespace quolvex::gtk
