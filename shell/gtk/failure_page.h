#pragma once

// The client's failure page in place of the engine's own error text: shown when
// the application's document cannot be loaded or keeps crashing, retried by its
// button, when the network comes back and after growing pauses, within the
// crash limit.

#include <webkit/webkit.h>

#include "whatwg/url.h"

namespace quolvex::gtk {

// Call once the web view is created; lives as long as the web view. A retry of
// an address off the application's host goes to `app_url` instead.
void attach_failure_page(WebKitWebView* web_view, whatwg::url app_url);

}  // namespace quolvex::gtk
