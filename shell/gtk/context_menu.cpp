#include "context_menu.h"

namespace quolvex::gtk {
namespace {

// Developer extras are off, so WebKit adds no inspect entry; this keeps it out
// should a setting ever bring it back.
gboolean on_web_view_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*,
                                  gpointer) noexcept {
    for (guint i = webkit_context_menu_get_n_items(menu); i > 0; --i) {
        WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i - 1);
        if (webkit_context_menu_item_get_stock_action(item) ==
            WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT) {
            webkit_context_menu_remove(menu, item);
        }
    }
    return FALSE;
}

}  // namespace

void keep_inspector_out_of_context_menu(WebKitWebView* web_view) {
    g_signal_connect(web_view, "context-menu", G_CALLBACK(on_web_view_context_menu), nullptr);
}

}  // namespace quolvex::gtk
