#pragma once

// What the failure page's adapter does to the document on view: fills the
// failure card, replaces the document in its own history entry, and reads the
// body it was loaded from.

#include <webkit/webkit.h>

#include <functional>
#include <string>

#include "recovery_machine.h"

namespace quolvex::gtk {

// Fills the failure card from the shell's own script world; `filled` counts the
// fills, so that the page sees each one. `done` (may be null) is the script
// call's completion.
void fill_failure_card(WebKitWebView* web_view, const recovery_action::fill_client_page& fill,
                       unsigned filled, GAsyncReadyCallback done);

// Replaces the document on view with `address`, leaving no history entry; a
// document that cannot run the call is loaded over instead.
void replace_document(WebKitWebView* web_view, const std::string& address);

// Reads the body of the document on view and calls `read` with its address and
// whether it was blank (nothing but white space); a body that cannot be read is
// not blank. The web view is kept until then.
void read_document_body(WebKitWebView* web_view,
                        std::function<void(std::string address, bool blank)> read);

}  // namespace quolvex::gtk
