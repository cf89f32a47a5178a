#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace quolvex::gtk {

// GTK 4.8 names a button with a mnemonic by its marked text followed by the text
// of the label it is labelled by ("_Allow Allow"). This gives assistive
// technology the shown text alone, as the button's own name.
void name_button_by_its_text(GtkWidget* button, std::string_view label);

}  // namespace quolvex::gtk
