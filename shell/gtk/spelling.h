#pragma once

// Spell checking in the pages' text fields, with the system's dictionaries.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace quolvex::gtk {

// Turns spell checking on in the user's languages and in Russian and English,
// each only when its dictionary is installed; off when none is. The engine reads
// the dictionaries through the same spelling library asked here.
void enable_spell_checking(WebKitWebContext* context) noexcept;

// Calls enable_spell_checking for the web view's context after the first key
// pressed in it. Told the languages, the engine reads every dictionary on the
// main thread: about 0.3 s and 25 MiB for Russian and English here. At start it
// held back the startup page and the application's request by as much; only
// typing needs them.
void enable_spell_checking_on_first_key(WebKitWebView* web_view) noexcept;

}  // namespace quolvex::gtk
