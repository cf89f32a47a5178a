#pragma once

// The page bridge: the page-side invoke, the relay in the client's own script
// world, and the native handler that asks the access authority.

#include <webkit/webkit.h>

#include <memory>

#include "application_context.h"

namespace quolvex::gtk {

// The script world the relay and the message handler live in.
inline constexpr const char* bridge_world = "quolvex-bridge";
inline constexpr const char* bridge_handler_name = "quolvexBridge";

void install_page_bridge(WebKitUserContentManager* content,
                         std::shared_ptr<const application_context> context);

}  // namespace quolvex::gtk
