#pragma once

// The client's failure page in place of the engine's own error text: shown when
// the application's document cannot be loaded or keeps crashing, retried by its
// button, when the network comes back and after growing pauses. Also the bounds
// of the web process: its memory limit and the crash limit.

#include <webkit/webkit.h>

#include "whatwg/url.h"

namespace quolvex::gtk {

// The context every web view of the client uses, made once: its web processes
// run under a memory limit the engine enforces by ending them.
WebKitWebContext* bounded_web_context();

// Call once the web view is created; lives as long as the web view. A retry of
// an address off the application's host goes to `app_url` instead.
void attach_failure_page(WebKitWebView* web_view, whatwg::url app_url);

}  // namespace quolvex::gtk
