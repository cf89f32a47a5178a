#pragma once

// Keyboard focus that leaves the page by Tab or Shift+Tab comes back to it.

#include <webkit/webkit.h>

namespace quolvex::gtk {

// WebKitGTK 6.0 over GTK 4.8 hands the focus, when Tab leaves the page's last
// control (or Shift+Tab its first), to a hidden text view of its own inside the
// web view; that view keeps Tab and Shift+Tab, so the focus never comes back. The
// focus is given back to the web view instead, where the next Tab reaches the
// page's first control and the next Shift+Tab its last, as a browser does after
// its own controls. Can go once the engine moves the focus on by itself.
void keep_tab_focus_in_page(WebKitWebView* web_view) noexcept;

}  // namespace quolvex::gtk
