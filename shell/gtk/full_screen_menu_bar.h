#pragma once

// The menu bar in full screen: hidden, as full-screen windows hide theirs, shown
// again while F10 has a menu of it open, and back for good when the window
// leaves full screen.

#include <gtk/gtk.h>

namespace quolvex::gtk {

// Follows `window`'s full-screen state for `bar`, a GtkPopoverMenuBar inside it.
void hide_menu_bar_in_full_screen(GtkWindow* window, GtkWidget* bar);

}  // namespace quolvex::gtk
