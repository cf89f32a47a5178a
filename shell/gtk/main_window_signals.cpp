// The one place where the main window's web view and window are connected to
// the window's state and to the handlers that need none. Each signal has one
// handler here, which passes it on in a fixed order.

#include "capture_permission.h"
#include "context_menu.h"
#include "engine_reports.h"
#include "extra_mouse_buttons.h"
#include "load_failure.h"
#include "local_page.h"
#include "main_window_private.h"
#include "page_focus.h"
#include "page_tooltip.h"
#include "process_swap.h"
#include "spelling.h"
#include "startup_progress.h"
#include "startup_timeline.h"

namespace quolvex::gtk {
namespace {

main_window& window_of(gpointer data) { return *static_cast<main_window*>(data); }

constexpr const char* main_window_key = "quolvex-main-window";

// For handlers on objects that outlive the window, connected with its web view.
main_window& window_of_web_view(gpointer web_view) {
    return window_of(g_object_get_data(G_OBJECT(web_view), main_window_key));
}

gboolean on_web_view_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) noexcept {
    main_window& window = window_of(data);
    // The failure page's own buttons, and a port the engine never connects to.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && window.failure_page &&
        decide_on_navigation(*window.failure_page, WEBKIT_NAVIGATION_POLICY_DECISION(decision))) {
        return TRUE;
    }
    // A server that is not working answers with an error, not with the app's page.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE && window.failure_page &&
        decide_on_response(*window.failure_page, WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        return TRUE;
    }
    return decide_navigation_policy(window.navigation, decision, type);
}

GtkWidget* on_web_view_create(WebKitWebView*, WebKitNavigationAction* action,
                              gpointer data) noexcept {
    answer_create(window_of(data).navigation, action);
    return nullptr;
}

// The navigation guard first: a top-frame load that its rules held back is a
// navigation to decide on, not a failure of the network; only a redirect away
// that nothing handed over brings up the failure page.
gboolean on_web_view_load_failed(WebKitWebView* web_view, WebKitLoadEvent, const char* uri,
                                 GError* failure, gpointer data) noexcept {
    main_window& window = window_of(data);
    const held_back_load held = take_held_back_load(window.navigation, uri, failure);
    if (held.taken) {
        // A redirect away that nothing handed over would leave the window where it was.
        if (held.redirected_to && window.failure_page && uri != nullptr) {
            tell_failure_page(*window.failure_page,
                              recovery_event::redirected_away{uri, *held.redirected_to});
        }
        return TRUE;
    }
    if (uri == nullptr || failure == nullptr) return FALSE;
    // The press that asked for the load is spent with it.
    end_navigation(window.navigation.recent, window.navigation.activation, uri);
    try {
        return window.failure_page &&
               tell_failure_page(*window.failure_page, load_failure_of(web_view, uri, failure));
    } catch (...) {
        return FALSE;
    }
}

gboolean on_web_view_load_failed_with_tls_errors(WebKitWebView*, const char* uri, GTlsCertificate*,
                                                 GTlsCertificateFlags errors,
                                                 gpointer data) noexcept {
    main_window& window = window_of(data);
    if (!window.failure_page) return FALSE;
    try {
        tell_failure_page(
            *window.failure_page,
            recovery_event::certificate_refused{uri != nullptr ? uri : "", problems_of(errors)});
    } catch (...) {
    }
    // Handled either way: there is never a way on to the page.
    return TRUE;
}

top_load_event top_load_event_of(WebKitLoadEvent event) {
    switch (event) {
        case WEBKIT_LOAD_STARTED: return top_load_event::started;
        case WEBKIT_LOAD_REDIRECTED: return top_load_event::redirected;
        case WEBKIT_LOAD_COMMITTED: return top_load_event::committed;
        case WEBKIT_LOAD_FINISHED: break;
    }
    return top_load_event::finished;
}

// The process swap first: the engine reads it when the next navigation starts.
void on_web_view_load_changed(WebKitWebView* web_view, WebKitLoadEvent event,
                              gpointer data) noexcept {
    main_window& window = window_of(data);
    const char* uri = webkit_web_view_get_uri(web_view);
    startup_progress::effects start;
    try {
        start = window.start.load_changed(top_load_event_of(event), uri != nullptr ? uri : "");
    } catch (...) {
    }
    if (start.swap_processes) swap_processes_across_sites(web_view, true);
    if (event == WEBKIT_LOAD_COMMITTED && uri != nullptr) {
        end_navigation(window.navigation.recent, window.navigation.activation, uri);
    }
    if (window.failure_page) {
        try {
            tell_failure_page(*window.failure_page, load_event_of(web_view, event));
        } catch (...) {
        }
    }
    mark_startup_phase(start.phase);
    end_page_tooltip(web_view, event);
    if (start.reveal) show_web_view(web_view);
}

void on_web_view_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer data) noexcept {
    main_window& window = window_of(data);
    if (window.failure_page) {
        tell_failure_page(*window.failure_page,
                          recovery_event::process_ended{process_end_of(reason)});
    }
}

gboolean on_web_view_permission_request(WebKitWebView* web_view, WebKitPermissionRequest* request,
                                        gpointer data) noexcept {
    return ask_before_capture(window_of(data).capture_gate, web_view, request);
}

gboolean on_web_view_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog,
                                   gpointer data) noexcept {
    return answer_leave_question(window_of(data).leaving, dialog);
}

void on_web_view_close(WebKitWebView*, gpointer data) noexcept {
    note_engine_closed(window_of(data).leaving);
}

gboolean on_web_view_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*,
                                  gpointer) noexcept {
    keep_inspector_out_of_context_menu(menu);
    return FALSE;
}

gboolean on_content_manager_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                           WebKitScriptMessageReply* reply,
                                           gpointer data) noexcept {
    answer_invocation(window_of(data).bridge, value, reply);
    return TRUE;
}

// Every key press of the window, told apart once by the one record of held keys:
// a repeat or a second delivery of a command key is dropped before the
// application's accelerators see it; the zoom keys act once per press, a held
// one's repeats included; only a new press counts as the user's.
gboolean on_window_key_pressed(GtkEventControllerKey* controller, guint keyval, guint,
                               GdkModifierType state, gpointer data) noexcept {
    main_window& window = window_of(data);
    try {
        GtkEventController* keys = GTK_EVENT_CONTROLLER(controller);
        const key_press press = window.keys.pressed(gtk_event_controller_get_current_event(keys));
        if (is_command_key_again(window.window, press, keyval, state)) return TRUE;
        if (press == key_press::delivered_again) return FALSE;
        if (window.zoom) zoom_by_key(*window.zoom, keyval, state);
        if (press == key_press::new_press) note_key_press(window.navigation);
    } catch (...) {
    }
    return FALSE;
}

void on_window_key_released(GtkEventControllerKey* controller, guint, guint, GdkModifierType,
                            gpointer data) noexcept {
    window_of(data).keys.released(
        gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller)));
}

void on_window_map(GtkWidget*, gpointer data) noexcept {
    mark_startup_phase(window_of(data).start.window_mapped());
}

void on_frame_clock_after_paint(GdkFrameClock* clock, gpointer data) noexcept {
    startup_progress& start = window_of(data).start;
    mark_startup_phase(start.frame_painted());
    if (!start.waits_for_frame()) {
        g_signal_handlers_disconnect_by_func(
            clock, reinterpret_cast<gpointer>(on_frame_clock_after_paint), data);
    }
}

void on_window_realize(GtkWidget* widget, gpointer data) noexcept {
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(widget)) {
        if (window_of(data).start.waits_for_frame()) {
            g_signal_connect(clock, "after-paint", G_CALLBACK(on_frame_clock_after_paint), data);
        }
    }
}

// The frame clock goes with the window's surface, the state later with the web view.
void on_window_unrealize(GtkWidget* widget, gpointer data) noexcept {
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(widget)) {
        g_signal_handlers_disconnect_by_func(
            clock, reinterpret_cast<gpointer>(on_frame_clock_after_paint), data);
    }
}

void on_web_context_initialize_web_process_extensions(WebKitWebContext*,
                                                      gpointer web_view) noexcept {
    try {
        const std::string phase = window_of_web_view(web_view).start.web_process_launched();
        mark_startup_phase(phase);
    } catch (...) {
    }
}

// The timeline's phases of the window itself: its first mapping, the first frame
// after the startup page commits, and every web process its web view's context
// launches (the context outlives the window: that handler goes with the web view).
void connect_startup_timeline(main_window& window) {
    if (!startup_timeline_enabled()) return;
    g_signal_connect(window.window, "map", G_CALLBACK(on_window_map), &window);
    // Laying the window out realized it already, to measure its title bar.
    if (gtk_widget_get_realized(window.window)) on_window_realize(window.window, &window);
    g_signal_connect(window.window, "realize", G_CALLBACK(on_window_realize), &window);
    g_signal_connect(window.window, "unrealize", G_CALLBACK(on_window_unrealize), &window);
    g_signal_connect_object(webkit_web_view_get_context(window.web_view),
                            "initialize-web-process-extensions",
                            G_CALLBACK(on_web_context_initialize_web_process_extensions),
                            window.web_view, static_cast<GConnectFlags>(0));
}

}  // namespace

main_window::~main_window() {
    if (bridge_handler != 0) g_signal_handler_disconnect(user_content.get(), bridge_handler);
}

main_window& hold_main_window(std::unique_ptr<main_window> window) {
    main_window* held = window.release();
    g_object_set_data_full(G_OBJECT(held->web_view), main_window_key, held,
                           [](gpointer data) { delete static_cast<main_window*>(data); });
    return *held;
}

void connect_web_view_signals(main_window& window) {
    WebKitWebView* web_view = window.web_view;
    g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_web_view_decide_policy), &window);
    g_signal_connect(web_view, "create", G_CALLBACK(on_web_view_create), &window);
    g_signal_connect(web_view, "load-failed", G_CALLBACK(on_web_view_load_failed), &window);
    g_signal_connect(web_view, "load-failed-with-tls-errors",
                     G_CALLBACK(on_web_view_load_failed_with_tls_errors), &window);
    g_signal_connect(web_view, "load-changed", G_CALLBACK(on_web_view_load_changed), &window);
    g_signal_connect(web_view, "web-process-terminated",
                     G_CALLBACK(on_web_view_web_process_terminated), &window);
    g_signal_connect(web_view, "permission-request", G_CALLBACK(on_web_view_permission_request),
                     &window);
    g_signal_connect(web_view, "script-dialog", G_CALLBACK(on_web_view_script_dialog), &window);
    g_signal_connect(web_view, "close", G_CALLBACK(on_web_view_close), &window);
    g_signal_connect(web_view, "context-menu", G_CALLBACK(on_web_view_context_menu), nullptr);
    window.bridge_handler =
        g_signal_connect(window.user_content.get(), bridge_message_signal,
                         G_CALLBACK(on_content_manager_bridge_message), &window);

    // The web view's own controllers, before the window takes the engine's drop
    // targets into its drop guard.
    claim_extra_mouse_buttons(web_view);
    enable_spell_checking_on_first_key(web_view);
    keep_tab_focus_in_page(web_view);
}

// Controllers of one phase on one widget run in the order they are added: the
// keys go first, then the zoom wheel, the drop guard's and the button presses.
void connect_window_signals(main_window& window) {
    GtkWidget* widget = window.window;
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(on_window_key_pressed), &window);
    g_signal_connect(keys, "key-released", G_CALLBACK(on_window_key_released), &window);
    gtk_widget_add_controller(widget, keys);
    if (window.zoom) attach_zoom_controls(widget, *window.zoom);
    if (window.drops) refuse_outside_drops(widget, *window.drops);
    connect_startup_timeline(window);
    track_user_activation(widget, window.navigation);
    guard_leaving(widget, window.leaving, window.keys);
}

}  // namespace quolvex::gtk
