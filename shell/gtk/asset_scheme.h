#pragma once

// Serves the built-in asset table to WebKit under the local-page scheme.

#include <webkit/webkit.h>

#include <memory>
#include <string>

#include "application_context.h"

namespace quolvex::gtk {

// Registers the local-page scheme on `web_context`; call once per context (WebKit
// takes one handler per scheme and context), where the context is made. Each
// request is answered off the main thread and finished on it. `window_origin`
// is sent as Access-Control-Allow-Origin with every response.
//
// The scheme is deliberately not registered as local: WebKit then refuses the
// page's own fetch and keeps http pages from loading the scheme at all.
void register_asset_scheme(WebKitWebContext* web_context,
                           std::shared_ptr<const application_context> context,
                           std::string window_origin);

}  // namespace quolvex::gtk
