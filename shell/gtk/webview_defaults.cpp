#include "webview_defaults.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "capture_prompt.h"
#include "extra_mouse_button_script.h"
#include "gobject_ptr.h"
#include "software_rendering.h"
#include "whatwg/url.h"

namespace quolvex::gtk {
namespace {

// The world of the shell's own scripts: the page cannot replace the DOM
// functions they use, and still receives the events they dispatch.
constexpr const char* shell_script_world = "quolvex-shell";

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
    if (const char* mock = std::getenv("QUOLVEX_DEV_MOCK_CAPTURE_DEVICES"); mock && *mock == '1') {
        webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
    }
#endif
}

// --- context menu -------------------------------------------------------------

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

// --- gestures and drops ---------------------------------------------------------

// Pinch magnification is switched off by taking its gesture out of event
// handling.
void disable_pinch(WebKitWebView* web_view) {
    g_autoptr(GListModel) controllers = gtk_widget_observe_controllers(GTK_WIDGET(web_view));
    const guint count = g_list_model_get_n_items(controllers);
    for (guint i = 0; i < count; ++i) {
        auto controller = gobject_ptr<GtkEventController>::adopt(
            GTK_EVENT_CONTROLLER(g_list_model_get_item(controllers, i)));
        if (GTK_IS_GESTURE_ZOOM(controller.get())) {
            gtk_event_controller_set_propagation_phase(controller.get(), GTK_PHASE_NONE);
        }
    }
}

// The engine's drop targets are taken off the web view when a drag from another
// program enters the window, and put back when one of the page's own does. (Not
// on leaving: the window is left before the drop is delivered.) A drag that
// started in this process has its GdkDrag; one from outside has none.
struct drop_guard {
    // borrowed
    GtkWidget* web_view;
    // owned: the engine's drop targets, also while they are off the web view
    std::vector<gobject_ptr<GtkEventController>> targets;
    bool attached = true;

    void attach(bool wanted) {
        if (wanted == attached) return;
        for (auto& target : targets) {
            if (wanted) {
                // The widget takes a reference of its own; ours stays.
                gtk_widget_add_controller(web_view, GTK_EVENT_CONTROLLER(g_object_ref(target.get())));
            } else {
                gtk_widget_remove_controller(web_view, target.get());
            }
        }
        attached = wanted;
    }
};

void on_window_drag_enter(GtkDropControllerMotion* motion, double, double, gpointer data) noexcept {
    GdkDrop* drop = gtk_drop_controller_motion_get_drop(motion);
    static_cast<drop_guard*>(data)->attach(drop != nullptr && gdk_drop_get_drag(drop) != nullptr);
}

// --- extra mouse buttons -------------------------------------------------------

// GDK numbers the back and forward buttons 8 and 9; pages know them as 3 and 4.
constexpr guint gdk_back_button = 8, gdk_forward_button = 9;

enum class history_step { back, forward };

struct mouse_button_event {
    history_step step;
    bool release;
};

void on_mouse_button_script_finished(GObject* source, GAsyncResult* outcome,
                                     gpointer data) noexcept {
    const history_step step = *static_cast<history_step*>(data);
    delete static_cast<history_step*>(data);
    auto* web_view = WEBKIT_WEB_VIEW(source);
    g_autoptr(GError) failure = nullptr;
    auto value = gobject_ptr<JSCValue>::adopt(
        webkit_web_view_call_async_javascript_function_finish(web_view, outcome, &failure));
    // A page that could not be reached (still loading, no document) gets no step.
    if (!value || !jsc_value_is_boolean(value.get()) || !jsc_value_to_boolean(value.get())) return;
    if (step == history_step::back) {
        webkit_web_view_go_back(web_view);
    } else {
        webkit_web_view_go_forward(web_view);
    }
}

void dispatch_mouse_button(WebKitWebView* web_view, GtkGestureClick* gesture, double x, double y,
                           mouse_button_event event) {
    const GdkModifierType mods =
        gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(gesture));
    const double zoom = webkit_web_view_get_zoom_level(web_view);
    const int button = event.step == history_step::back ? 3 : 4;
    const int held = event.release ? 0 : (event.step == history_step::back ? 8 : 16);

    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "type", "s", event.release ? "mouseup" : "mousedown");
    g_variant_dict_insert(&arguments, "x", "d", zoom > 0 ? x / zoom : x);
    g_variant_dict_insert(&arguments, "y", "d", zoom > 0 ? y / zoom : y);
    g_variant_dict_insert(&arguments, "button", "i", button);
    g_variant_dict_insert(&arguments, "buttons", "i", held);
    g_variant_dict_insert(&arguments, "ctrlKey", "i", (mods & GDK_CONTROL_MASK) ? 1 : 0);
    g_variant_dict_insert(&arguments, "shiftKey", "i", (mods & GDK_SHIFT_MASK) ? 1 : 0);
    g_variant_dict_insert(&arguments, "altKey", "i", (mods & GDK_ALT_MASK) ? 1 : 0);
    g_variant_dict_insert(&arguments, "metaKey", "i", (mods & GDK_META_MASK) ? 1 : 0);

    const std::string_view body = embedded::extra_mouse_button_script;
    // Only a release decides on a history step; a press just reaches the page.
    GAsyncReadyCallback finished = event.release ? on_mouse_button_script_finished : nullptr;
    webkit_web_view_call_async_javascript_function(
        web_view, body.data(), static_cast<gssize>(body.size()),
        g_variant_dict_end(&arguments), shell_script_world, nullptr, nullptr, finished,
        event.release ? new history_step(event.step) : nullptr);
}

history_step step_of(GtkGestureClick* gesture) {
    return gtk_gesture_single_get_button(GTK_GESTURE_SINGLE(gesture)) == gdk_back_button
               ? history_step::back
               : history_step::forward;
}

// Claimed in the capture phase, so WebKit never turns the press into its own
// button-0 events.
void on_mouse_button_pressed(GtkGestureClick* gesture, int, double x, double y,
                             gpointer data) noexcept {
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
    dispatch_mouse_button(WEBKIT_WEB_VIEW(data), gesture, x, y, {step_of(gesture), false});
}

void on_mouse_button_released(GtkGestureClick* gesture, int, double x, double y,
                              gpointer data) noexcept {
    dispatch_mouse_button(WEBKIT_WEB_VIEW(data), gesture, x, y, {step_of(gesture), true});
}

void claim_extra_mouse_buttons(WebKitWebView* web_view) {
    for (guint button : {gdk_back_button, gdk_forward_button}) {
        GtkGesture* gesture = gtk_gesture_click_new();
        gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(gesture), button);
        gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(gesture),
                                                   GTK_PHASE_CAPTURE);
        g_signal_connect(gesture, "pressed", G_CALLBACK(on_mouse_button_pressed), web_view);
        g_signal_connect(gesture, "released", G_CALLBACK(on_mouse_button_released), web_view);
        gtk_widget_add_controller(GTK_WIDGET(web_view), GTK_EVENT_CONTROLLER(gesture));
    }
}

// --- camera and microphone -----------------------------------------------------

std::string host_of(const char* address) {
    if (address == nullptr) return {};
    auto url = whatwg::parse(address);
    if (!url) return {};
    return std::string(url->hostname());
}

// One gate per web view: its prompts come one at a time.
capture_prompt_gate& capture_gate_of(WebKitWebView* web_view) {
    constexpr const char* key = "quolvex-capture-prompt-gate";
    auto* gate = static_cast<capture_prompt_gate*>(g_object_get_data(G_OBJECT(web_view), key));
    if (gate == nullptr) {
        gate = new capture_prompt_gate;
        g_object_set_data_full(G_OBJECT(web_view), key, gate,
                               [](gpointer data) { delete static_cast<capture_prompt_gate*>(data); });
    }
    return *gate;
}

// What an open prompt holds until it is answered.
struct capture_prompt {
    gobject_ptr<WebKitPermissionRequest> request;
    gobject_ptr<WebKitWebView> web_view;
};

void on_permission_dialog_response(GtkDialog* dialog, int response, gpointer data) noexcept {
    auto* prompt = static_cast<capture_prompt*>(data);
    if (response == GTK_RESPONSE_ACCEPT) {
        webkit_permission_request_allow(prompt->request.get());
    } else {
        webkit_permission_request_deny(prompt->request.get());
    }
    capture_gate_of(prompt->web_view.get()).closed();
    gtk_window_destroy(GTK_WINDOW(dialog));
}

gboolean on_allow_delay_elapsed(gpointer button) noexcept {
    gtk_widget_set_sensitive(GTK_WIDGET(button), TRUE);
    return G_SOURCE_REMOVE;
}

// WebKitGTK has no prompt of its own: the user decides on each request.
void ask_about_capture(WebKitWebView* web_view, WebKitUserMediaPermissionRequest* request,
                       capture_devices devices) {
    const std::string question =
        capture_question(host_of(webkit_web_view_get_uri(web_view)), devices);
    const std::string title(capture_prompt_title), allow(capture_allow_label),
        deny(capture_deny_label);

    auto* parent = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(web_view)));
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                               question.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), deny.c_str(), GTK_RESPONSE_REJECT);
    GtkWidget* allow_button =
        gtk_dialog_add_button(GTK_DIALOG(dialog), allow.c_str(), GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    // A click or key meant for the page cannot allow: the button wakes up late.
    gtk_widget_set_sensitive(allow_button, FALSE);
    auto delay = static_cast<guint>(capture_allow_delay.count());
#ifdef QUOLVEX_DEV_BUILD
    // Development builds can stretch the delay, so that a test can click inside it.
    if (const char* stretched = std::getenv("QUOLVEX_DEV_CAPTURE_ALLOW_DELAY_MS")) {
        delay = static_cast<guint>(std::strtoul(stretched, nullptr, 10));
    }
#endif
    g_timeout_add_full(G_PRIORITY_DEFAULT, delay, on_allow_delay_elapsed, g_object_ref(allow_button),
                       g_object_unref);
    // The dialog holds the request until it is answered; closing it denies.
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(on_permission_dialog_response),
        new capture_prompt{gobject_ptr<WebKitPermissionRequest>::retain(
                               WEBKIT_PERMISSION_REQUEST(request)),
                           gobject_ptr<WebKitWebView>::retain(web_view)},
        [](gpointer data, GClosure*) { delete static_cast<capture_prompt*>(data); },
        GConnectFlags{});
    gtk_window_present(GTK_WINDOW(dialog));
}

gboolean on_web_view_permission_request(WebKitWebView* web_view, WebKitPermissionRequest* request,
                                        gpointer) noexcept {
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const bool camera = webkit_user_media_permission_is_for_video_device(media);
    const bool microphone = webkit_user_media_permission_is_for_audio_device(media);
    // Screen sharing and anything else keep WebKit's default answer.
    if (webkit_user_media_permission_is_for_display_device(media) || !(camera || microphone)) {
        return FALSE;
    }
    try {
        if (capture_gate_of(web_view).request() == capture_answer::deny) {
            webkit_permission_request_deny(request);
            return TRUE;
        }
        ask_about_capture(web_view, media,
                          camera && microphone ? capture_devices::camera_and_microphone
                          : camera             ? capture_devices::camera
                                               : capture_devices::microphone);
    } catch (...) {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

}  // namespace

void apply_webview_defaults(WebKitWebView* web_view) {
    apply_settings(web_view);
    g_signal_connect(web_view, "context-menu", G_CALLBACK(on_web_view_context_menu), nullptr);
    g_signal_connect(web_view, "permission-request", G_CALLBACK(on_web_view_permission_request),
                     nullptr);
    disable_pinch(web_view);
    claim_extra_mouse_buttons(web_view);
}

void refuse_outside_drops(GtkWidget* ancestor, WebKitWebView* web_view) {
    auto* guard = new drop_guard{GTK_WIDGET(web_view), {}};
    g_autoptr(GListModel) controllers = gtk_widget_observe_controllers(GTK_WIDGET(web_view));
    const guint count = g_list_model_get_n_items(controllers);
    for (guint i = 0; i < count; ++i) {
        auto controller = gobject_ptr<GtkEventController>::adopt(
            GTK_EVENT_CONTROLLER(g_list_model_get_item(controllers, i)));
        if (GTK_IS_DROP_TARGET_ASYNC(controller.get()) || GTK_IS_DROP_TARGET(controller.get())) {
            guard->targets.push_back(std::move(controller));
        }
    }
    GtkEventController* motion = gtk_drop_controller_motion_new();
    g_signal_connect(motion, "enter", G_CALLBACK(on_window_drag_enter), guard);
    gtk_widget_add_controller(ancestor, motion);
    // The guard goes with the web view; the ancestor holds it.
    g_object_set_data_full(G_OBJECT(web_view), "quolvex-drop-guard", guard,
                           [](gpointer data) { delete static_cast<drop_guard*>(data); });
}

}  // namespace quolvex::gtk
