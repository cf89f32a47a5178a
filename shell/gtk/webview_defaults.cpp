#include "webview_defaults.h"

#include "dev_settings.h"
#include "process_swap.h"
#include "software_rendering.h"
#include "widget_controllers.h"

namespace quolvex::gtk {
namespace {

void apply_settings(WebKitWebView* web_view) {
    WebKitSettings* settings = webkit_web_view_get_settings(web_view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_fullscreen(settings, TRUE);
    webkit_settings_set_enable_tabs_to_links(settings, TRUE);
    choose_web_view_acceleration(settings);
#ifdef QUOLVEX_DEV_BUILD
    // Development builds can stand in fake capture devices, so that end-to-end
    // tests on machines without a camera still see camera requests.
    if (dev_flag("QUOLVEX_DEV_MOCK_CAPTURE_DEVICES")) {
        webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
    }
#endif
}

// Pinch magnification is switched off by taking its gesture out of event
// handling.
void disable_pinch(WebKitWebView* web_view) {
    for (const auto& controller : controllers_of(GTK_WIDGET(web_view))) {
        if (GTK_IS_GESTURE_ZOOM(controller.get())) {
            gtk_event_controller_set_propagation_phase(controller.get(), GTK_PHASE_NONE);
        }
    }
}

}  // namespace

void apply_webview_defaults(WebKitWebView* web_view) {
    apply_settings(web_view);
    disable_pinch(web_view);
    share_startup_process(web_view);
}

}  // namespace quolvex::gtk
