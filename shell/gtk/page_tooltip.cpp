#include "page_tooltip.h"

namespace quolvex::gtk {

void end_page_tooltip(WebKitWebView* web_view, WebKitLoadEvent event) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // The engine turns the tooltip on again with the next page's own text; until
    // then GTK asks for none.
    gtk_widget_set_has_tooltip(GTK_WIDGET(web_view), FALSE);
    gtk_widget_trigger_tooltip_query(GTK_WIDGET(web_view));
}

}  // namespace quolvex::gtk
