#pragma once

// The client's own keys act once per press. A key held down repeats, and a
// held Control+Q would otherwise be a second Quit while the page or the user is
// being asked, which ends the client without the user's answer.

#include <gtk/gtk.h>

#include <vector>

namespace quolvex::gtk {

// The keys held down in the main window and its dialogs. GDK 4 marks no key
// event as a repeat: a press of a key that is already down is one. Should a
// release be missed (the focus left while the key was down), the next press of
// that key counts as a repeat and its release heals it.
struct held_keys {
    std::vector<guint> down;
};

// Drops the repeats of keys that the application's accelerators take, in
// `window`, before those accelerators see them; every other key repeats as
// before. Windows given the same `keys` share what is held: a dialog shown while
// a key is down sees its repeats as repeats.
void drop_command_key_repeats(GtkWidget* window, held_keys& keys);

}  // namespace quolvex::gtk
