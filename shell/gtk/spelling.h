#pragma once

// Spell checking in the pages' text fields, with the system's dictionaries.

#include <webkit/webkit.h>

namespace quolvex::gtk {

// Turns spell checking on in the user's languages and in Russian and English,
// each only when its dictionary is installed; off when none is. The engine reads
// the dictionaries through the same spelling library asked here.
void enable_spell_checking(WebKitWebContext* context) noexcept;

}  // namespace quolvex::gtk
