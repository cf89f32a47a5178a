#include "process_swap.h"

namespace quolvex::gtk {
namespace {

void set_process_swap(WebKitWebView* web_view, bool enabled) noexcept {
    WebKitSettings* settings = webkit_web_view_get_settings(web_view);
    g_autoptr(WebKitFeatureList) features = webkit_settings_get_all_features();
    for (gsize index = 0; index < webkit_feature_list_get_length(features); ++index) {
        WebKitFeature* feature = webkit_feature_list_get(features, index);
        if (g_strcmp0(webkit_feature_get_identifier(feature), "ProcessSwapOnCrossSiteNavigation") ==
            0) {
            webkit_settings_set_feature_enabled(settings, feature, enabled ? TRUE : FALSE);
        }
    }
}

}  // namespace

void swap_processes_across_sites(WebKitWebView* web_view, bool enabled) noexcept {
    set_process_swap(web_view, enabled);
}

// The swap from the startup page to the application launched a second web
// process from nothing at every start, about 0.65 s before the application's
// request went out, and kept the startup page's process alive beside it. The
// built-in pages hold nothing the application must be kept from.
void share_startup_process(WebKitWebView* web_view) noexcept { set_process_swap(web_view, false); }

// The swap is needed again as soon as that first navigation is under way. The
// engine no longer paints a page from the start of a navigation in its own
// process: without the swap, the startup card whose server keeps silent, or a
// failure page whose attempt waits, would stand still on screen whatever it
// says. And without it, a link on the application's host that its server
// redirected to another host was neither followed nor handed over.
startup_process follow_startup_process(WebKitWebView* web_view, WebKitLoadEvent event,
                                       startup_process now) noexcept {
    switch (now) {
        case startup_process::loading_startup_page:
            return event == WEBKIT_LOAD_COMMITTED ? startup_process::startup_page_shown : now;
        case startup_process::startup_page_shown:
            if (event != WEBKIT_LOAD_STARTED) return now;
            set_process_swap(web_view, true);
            return startup_process::swapping;
        case startup_process::swapping: break;
    }
    return now;
}

}  // namespace quolvex::gtk
