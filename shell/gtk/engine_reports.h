#pragma once

// The engine's reports read into the terms of the failure page's decisions: a
// failed load's error, what a server answered, how the page's process ended and
// what was wrong with a certificate.

#include <webkit/webkit.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "failure_recovery.h"
#include "load_failure.h"
#include "navigation.h"
#include "recovery_machine.h"

namespace quolvex::gtk {

// The request's method; no request, or one that names no method, fetches.
request_method method_of(WebKitURIRequest* request);

// The response's Content-Disposition asks for its body to be saved.
bool is_attachment(WebKitURIResponse* response);

// The failed load's error without the engine's types.
engine_load_error engine_error_of(const GError* error);

// What the server answered for `uri`, as the web view kept it: the document's
// response stays with the main resource after its load ended without a page.
answer_without_page answer_for(WebKitWebView* web_view, const char* uri);

// The server's answer to a GET of the top document over http or https, read
// from the response the engine is about to show; nothing for any other.
std::optional<recovery_event::response> top_document_response(
    WebKitResponsePolicyDecision* decision);

process_end process_end_of(WebKitWebProcessTerminationReason reason);

// A navigation the engine asks about: its address, its method and whether the
// user asked for it (`activation`); nothing without an address.
std::optional<recovery_event::navigation_asked> navigation_asked_of(
    WebKitNavigationPolicyDecision* decision, user_activation activation);

// The web view's load events as the recovery machine's, named by the web view's
// address.
recovery_input load_event_of(WebKitWebView* web_view, WebKitLoadEvent event);

// A failed top-frame load, with what the server answered when it was no failure
// of the network.
recovery_event::load_failed load_failure_of(WebKitWebView* web_view, const char* uri,
                                            const GError* error);

certificate_problems problems_of(GTlsCertificateFlags flags);

}  // namespace quolvex::gtk
