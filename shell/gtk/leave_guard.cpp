#include "leave_guard.h"

#include <string>

#include "accessible_name.h"
#include "user_script.h"

namespace quolvex::gtk {

namespace {

gboolean on_page_wait_elapsed(gpointer data) noexcept;
void on_question_response(GtkDialog* dialog, int response, gpointer data) noexcept;
void on_page_confirmed(GObject* web_view, GAsyncResult* result, gpointer data) noexcept;

void stop_waiting_for_page(leave_guard& guard) {
    if (guard.page_wait != 0) g_source_remove(guard.page_wait);
    guard.page_wait = 0;
}

void stop_confirming(leave_guard& guard) {
    if (guard.confirmation) g_cancellable_cancel(guard.confirmation.get());
    guard.confirmation.reset();
}

// A confirmation in flight: the guard is reached only while it is not cancelled.
struct pending_confirmation {
    gobject_ptr<GCancellable> cancellable;
    leave_guard* guard;
};

// The engine gives the page's beforeunload a fraction of a second and then says
// close whether or not the page has answered; what it says after that is lost.
// A script sent to the page's process runs after the beforeunload it is still
// busy with: a page that wants to stay asks before this answer comes back, and
// one that comes back with no question means the page agreed.
void confirm_with_page(leave_guard& guard) {
    stop_confirming(guard);
    guard.confirmation = gobject_ptr<GCancellable>::adopt(g_cancellable_new());
    auto* pending = new pending_confirmation{
        gobject_ptr<GCancellable>::retain(guard.confirmation.get()), &guard};
    webkit_web_view_evaluate_javascript(guard.web_view, "0", -1, shell_script_world, nullptr,
                                        guard.confirmation.get(), on_page_confirmed, pending);
}

// The engine's question is answered before the window goes, so that the page
// learns its fate.
void answer_engine(leave_guard& guard, bool leave) {
    if (!guard.engine_question) return;
    webkit_script_dialog_confirm_set_confirmed(guard.engine_question.get(), leave);
    webkit_script_dialog_close(guard.engine_question.get());
    guard.engine_question.reset();
}

void dismiss_question(leave_guard& guard) {
    if (guard.question == nullptr) return;
    GtkWidget* question = guard.question;
    guard.question = nullptr;
    // The key that answered may hold the question past the window's own end; let
    // go of the window now, while it is still there to let go of.
    gtk_window_set_transient_for(GTK_WINDOW(question), nullptr);
    gtk_window_destroy(GTK_WINDOW(question));
}

enum class question_kind { page_wants_to_stay, page_unanswered };

// "Leave the page?" over `parent`, with Leave and Stay; Enter or Escape stays:
// leaving takes a deliberate choice.
GtkWidget* new_leave_question(GtkWindow* parent,
                              question_kind kind = question_kind::page_wants_to_stay) {
    const bool unanswered = kind == question_kind::page_unanswered;
    const std::string title(unanswered ? unanswered_question_title : leave_question_title),
        detail(unanswered ? unanswered_question_detail : leave_question_detail),
        stay(leave_stay_label), leave(leave_leave_label);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
    name_button_by_its_text(
        gtk_dialog_add_button(GTK_DIALOG(dialog), leave.c_str(), GTK_RESPONSE_ACCEPT), leave);
    name_button_by_its_text(
        gtk_dialog_add_button(GTK_DIALOG(dialog), stay.c_str(), GTK_RESPONSE_REJECT), stay);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    return dialog;
}

void show_question(leave_guard& guard, question_kind kind) {
    GtkWidget* dialog = new_leave_question(GTK_WINDOW(guard.window), kind);
    // The application's keys reach it, so a second Control+Q ends the client.
    gtk_window_set_application(GTK_WINDOW(dialog),
                               gtk_window_get_application(GTK_WINDOW(guard.window)));
    if (guard.keys != nullptr) drop_command_key_repeats(dialog, *guard.keys);
    g_signal_connect(dialog, "response", G_CALLBACK(on_question_response), &guard);
    guard.question = dialog;
    gtk_window_present(GTK_WINDOW(dialog));
}

void end(leave_guard& guard) {
    stop_waiting_for_page(guard);
    stop_confirming(guard);
    dismiss_question(guard);
    answer_engine(guard, true);
    GtkApplication* app = gtk_window_get_application(GTK_WINDOW(guard.window));
    if (guard.state.quit && app != nullptr) {
        g_application_quit(G_APPLICATION(app));
    } else {
        gtk_window_destroy(GTK_WINDOW(guard.window));
    }
}

void step(leave_guard& guard, leave_event event) {
    const leave_action action = next_leave_step(guard.state, event);
    if (guard.state.phase != leave_phase::asking_page) stop_confirming(guard);
    switch (action) {
        case leave_action::nothing: break;
        case leave_action::ask_page: {
            guard.page_wait = g_timeout_add_seconds(static_cast<guint>(page_answer_bound.count()),
                                                    on_page_wait_elapsed, &guard);
            // A page without beforeunload agrees within this call, and may end the
            // window there: the web view, which holds the guard, is kept meanwhile.
            const auto web_view = gobject_ptr<WebKitWebView>::retain(guard.web_view);
            guard.asking_engine = true;
            webkit_web_view_try_close(web_view.get());
            guard.asking_engine = false;
            break;
        }
        case leave_action::confirm_with_page: confirm_with_page(guard); break;
        case leave_action::ask_user:
            stop_waiting_for_page(guard);
            show_question(guard, question_kind::page_wants_to_stay);
            break;
        case leave_action::ask_user_unanswered:
            stop_waiting_for_page(guard);
            show_question(guard, question_kind::page_unanswered);
            break;
        case leave_action::dismiss_user:
            dismiss_question(guard);
            answer_engine(guard, false);
            // The keys go back to the page, to the field the draft is in.
            gtk_window_present(GTK_WINDOW(guard.window));
            gtk_widget_grab_focus(GTK_WIDGET(guard.web_view));
            break;
        case leave_action::end: end(guard); break;
    }
}

gboolean on_page_wait_elapsed(gpointer data) noexcept {
    auto& guard = *static_cast<leave_guard*>(data);
    guard.page_wait = 0;
    step(guard, leave_event::page_silent);
    return G_SOURCE_REMOVE;
}

void on_page_confirmed(GObject* web_view, GAsyncResult* result, gpointer data) noexcept {
    const std::unique_ptr<pending_confirmation> pending(static_cast<pending_confirmation*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(web_view), result, &error);
    if (g_cancellable_is_cancelled(pending->cancellable.get())) return;
    leave_guard& guard = *pending->guard;
    guard.confirmation.reset();
    // No answer (the page's process went): the bound on the wait still stands.
    if (value == nullptr) return;
    try {
        step(guard, leave_event::page_agreed);
    } catch (...) {
    }
}

void on_question_response(GtkDialog*, int response, gpointer data) noexcept {
    auto& guard = *static_cast<leave_guard*>(data);
    step(guard,
         response == GTK_RESPONSE_ACCEPT ? leave_event::user_left : leave_event::user_stayed);
}

gboolean on_window_close_request(GtkWindow*, gpointer data) noexcept {
    auto& guard = *static_cast<leave_guard*>(data);
    if (guard.state.phase == leave_phase::ending) return FALSE;
    step(guard, leave_event::close_requested);
    return TRUE;
}

// A page asking to confirm a navigation away gets the same question; only its
// answer goes back to the engine.
void on_navigation_question_response(GtkDialog* dialog, int response, gpointer data) noexcept {
    auto* engine_question = static_cast<WebKitScriptDialog*>(data);
    webkit_script_dialog_confirm_set_confirmed(engine_question, response == GTK_RESPONSE_ACCEPT);
    webkit_script_dialog_close(engine_question);
    gtk_window_destroy(GTK_WINDOW(dialog));
}

}  // namespace

leave_guard::~leave_guard() {
    if (page_wait != 0) g_source_remove(page_wait);
    if (confirmation) g_cancellable_cancel(confirmation.get());
}

void guard_leaving(GtkWidget* window, leave_guard& guard, key_record& keys) {
    guard.window = window;
    guard.keys = &keys;
    g_signal_connect(window, "close-request", G_CALLBACK(on_window_close_request), &guard);
}

bool answer_leave_question(leave_guard& guard, WebKitScriptDialog* dialog) noexcept {
    if (webkit_script_dialog_get_dialog_type(dialog) !=
        WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        return false;
    }
    try {
        // The page's answer, in time or after the user was asked about a page that
        // did not answer: the user's answer goes back to it.
        if (guard.state.phase == leave_phase::asking_page ||
            (guard.state.phase == leave_phase::asking_user && !guard.engine_question)) {
            guard.engine_question.reset(webkit_script_dialog_ref(dialog));
            step(guard, leave_event::page_wants_to_stay);
            return true;
        }
        if (guard.state.phase != leave_phase::idle || guard.window == nullptr) {
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
            return true;
        }
        GtkWidget* question = new_leave_question(GTK_WINDOW(guard.window));
        g_signal_connect_data(
            question, "response", G_CALLBACK(on_navigation_question_response),
            webkit_script_dialog_ref(dialog),
            [](gpointer data, GClosure*) {
                webkit_script_dialog_unref(static_cast<WebKitScriptDialog*>(data));
            },
            GConnectFlags{});
        gtk_window_present(GTK_WINDOW(question));
    } catch (...) {
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    }
    return true;
}

void note_engine_closed(leave_guard& guard) noexcept {
    try {
        // Within the request the engine has not waited: the page has no
        // beforeunload. After it, the engine may have stopped waiting.
        step(guard, guard.asking_engine ? leave_event::page_agreed : leave_event::engine_closed);
    } catch (...) {
    }
}

bool ask_before_quitting(leave_guard& guard) noexcept {
    try {
        step(guard, leave_event::quit_requested);
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace quolvex::gtk
