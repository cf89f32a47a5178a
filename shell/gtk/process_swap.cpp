#include "process_swap.h"

#include "local_page.h"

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

// The swap from the startup page to the application launched a second web
// process from nothing at every start, about 0.65 s before the application's
// request went out, and kept the startup page's process alive beside it. The
// built-in pages hold nothing the application must be kept from.
//
// Once the application is shown the swap is needed again: without it, a link
// on the application's host that its server redirected to another host was
// neither followed nor handed over to the browser.
void share_startup_process(WebKitWebView* web_view) noexcept { set_process_swap(web_view, false); }

bool restore_process_swap_on_commit(WebKitWebView* web_view, WebKitLoadEvent event) noexcept {
    if (event != WEBKIT_LOAD_COMMITTED) return false;
    // A commit without an address yet tells nothing: the next one is waited for.
    const char* uri = webkit_web_view_get_uri(web_view);
    if (uri == nullptr || is_local_page(uri)) return false;
    set_process_swap(web_view, true);
    return true;
}

}  // namespace quolvex::gtk
