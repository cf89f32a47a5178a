#pragma once

// The web view's context menu: the engine's own, without an inspector entry.

#include <webkit/webkit.h>

namespace quolvex::gtk {

// The web view's `context-menu`, before the menu is shown.
void keep_inspector_out_of_context_menu(WebKitContextMenu* menu) noexcept;

}  // namespace quolvex::gtk
