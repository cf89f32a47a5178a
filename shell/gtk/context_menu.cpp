#include "context_menu.h"

namespace quolvex::gtk {

// Developer extras are off, so WebKit adds no inspect entry; this keeps it out
// should a setting ever bring it back.
void keep_inspector_out_of_context_menu(WebKitContextMenu* menu) noexcept {
    for (guint i = webkit_context_menu_get_n_items(menu); i > 0; --i) {
        WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i - 1);
        if (webkit_context_menu_item_get_stock_action(item) ==
            WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT) {
            webkit_context_menu_remove(menu, item);
        }
    }
}

}  // namespace quolvex::gtk
