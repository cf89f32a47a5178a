#pragma once

// A page's tooltip ends with its document.

#include <webkit/webkit.h>

namespace quolvex::gtk {

// Takes down the tooltip of the document that a committed load replaces. The
// engine hides a tooltip only when the pointer moves over something without
// one, so a still pointer would keep the previous page's on screen.
void end_page_tooltip(WebKitWebView* web_view, WebKitLoadEvent event);

}  // namespace quolvex::gtk
