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

}  // namespace quolvex::gtk
