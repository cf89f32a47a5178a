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
#include "startup_timeline.h"

namespace quolvex::gtk {
namespace {

main_window& window_of(gpointer data) { return *static_cast<main_window*>(data); }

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

// The process swap first: the engine reads it when the next navigation starts.
void on_web_view_load_changed(WebKitWebView* web_view, WebKitLoadEvent event,
                              gpointer data) noexcept {
    main_window& window = window_of(data);
    if (window.process_swap != startup_process::swapping) {
        window.process_swap = follow_startup_process(web_view, event, window.process_swap);
    }
    if (event == WEBKIT_LOAD_COMMITTED) {
        if (const char* uri = webkit_web_view_get_uri(web_view)) {
            end_navigation(window.navigation.recent, window.navigation.activation, uri);
        }
    }
    if (window.failure_page) {
        try {
            tell_failure_page(*window.failure_page, load_event_of(web_view, event));
        } catch (...) {
        }
    }
    mark_startup_load_event(web_view, event);
    end_page_tooltip(web_view, event);
    // A failed load finishes too.
    if (event == WEBKIT_LOAD_FINISHED) show_web_view(web_view);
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

}  // namespace

main_window::~main_window() {
    if (bridge_handler != 0) g_signal_handler_disconnect(user_content.get(), bridge_handler);
}

main_window& hold_main_window(std::unique_ptr<main_window> window) {
    main_window* held = window.release();
    g_object_set_data_full(G_OBJECT(held->web_view), "quolvex-main-window", held,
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
// held keys' repeats go first, then the zoom keys, the drop guard's and the
// press counter.
void connect_window_signals(main_window& window) {
    GtkWidget* widget = window.window;
    drop_command_key_repeats(widget, window.keys);
    if (window.zoom) attach_zoom_controls(widget, *window.zoom);
    if (window.drops) refuse_outside_drops(widget, *window.drops);
    attach_startup_timeline(widget, window.web_view);
    track_user_activation(widget, window.navigation);
    guard_leaving(widget, window.leaving, window.keys);
}

}  // namespace quolvex::gtk
