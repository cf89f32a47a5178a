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

namespace quolvex::gtk {

// The failed load's error without the engine's types.
engine_load_error engine_error_of(const GError* error);

// What the server answered for `uri`, as the web view kept it: the document's
// response stays with the main resource after its load ended without a page.
answer_without_page answer_for(WebKitWebView* web_view, const char* uri);

// A server's answer to the application's top document that the failure page
// stands in for; read from the response the engine is about to show.
struct refused_answer {
    failure_content content;
    std::string address;
    std::optional<std::chrono::seconds> server_pause;
};

struct server_answer {
    unsigned status;
    std::optional<std::uint64_t> length;
    refused_answer page;  // what the failure page says when it stands in for it
};

// The server's answer to a GET of the application's top document when it is a
// 5xx; nothing for any other answer.
std::optional<server_answer> server_answer_of(WebKitResponsePolicyDecision* decision);

process_end process_end_of(WebKitWebProcessTerminationReason reason);

certificate_problems problems_of(GTlsCertificateFlags flags);

}  // namespace quolvex::gtk
