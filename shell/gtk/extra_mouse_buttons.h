#pragma once

// The back and forward mouse buttons: the page sees them first as its buttons 3
// and 4, and steps through the history unless it prevents the default.

#include <webkit/webkit.h>

namespace quolvex::gtk {

void claim_extra_mouse_buttons(WebKitWebView* web_view);

}  // namespace quolvex::gtk
