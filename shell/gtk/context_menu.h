#pragma once

// The web view's context menu: the engine's own, without an inspector entry.

#include <webkit/webkit.h>

namespace quolvex::gtk {

void keep_inspector_out_of_context_menu(WebKitWebView* web_view);

}  // namespace quolvex::gtk
