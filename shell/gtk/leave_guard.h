#pragma once

// Closing the window or quitting asks the page first (its beforeunload); when it
// wants to stay, the user answers a question of the client's own. Termination
// signals do not come this way: they end the client at once.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>

#include "command_key_repeats.h"
#include "gobject_ptr.h"
#include "leaving.h"

namespace quolvex::gtk {

struct script_dialog_unref {
    void operator()(WebKitScriptDialog* dialog) const noexcept {
        webkit_script_dialog_unref(dialog);
    }
};

struct leave_guard {
    explicit leave_guard(WebKitWebView* view) : web_view(view) {}
    ~leave_guard();
    leave_guard(const leave_guard&) = delete;
    leave_guard& operator=(const leave_guard&) = delete;

    // borrowed: the window holds the web view, and the guard's owner holds both
    WebKitWebView* web_view;
    GtkWidget* window = nullptr;
    GtkWidget* question = nullptr;  // the shown question, which the window owns
    key_record* keys = nullptr;     // what is held down in the window and its question

    // owned
    leave_state state;
    guint page_wait = 0;                     // the bound on the page's answer
    bool asking_engine = false;              // inside the call that asks the engine
    gobject_ptr<GCancellable> confirmation;  // the page's process is asked to confirm
    std::unique_ptr<WebKitScriptDialog, script_dialog_unref> engine_question;
};

// The window's close request asks the page; the web view's `close` and its
// leave-page confirmations answer. The question shares `keys` with the window,
// so that the key that asked cannot answer it by repeating.
void guard_leaving(GtkWidget* window, leave_guard& guard, key_record& keys);

// The web view's `script-dialog`; true when it is answered here.
bool answer_leave_question(leave_guard& guard, WebKitScriptDialog* dialog) noexcept;

// The web view's `close`: the page agrees to be left, or the engine has stopped
// waiting for it.
void note_engine_closed(leave_guard& guard) noexcept;

// Quit: asks the window's page first. False when it cannot be asked, and the
// caller quits at once.
bool ask_before_quitting(leave_guard& guard) noexcept;

}  // namespace quolvex::gtk
