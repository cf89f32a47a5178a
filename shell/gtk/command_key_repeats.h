#pragma once

// The client's own keys act once per press. A key held down repeats, and a
// held Control+Q would otherwise be a second Quit while the page or the user is
// being asked, which ends the client without the user's answer.

#include <gtk/gtk.h>

#include <chrono>
#include <vector>

namespace quolvex::gtk {

// The keys held down in the main window and its dialogs. GDK 4 marks no key
// event as a repeat: a press of a key that is already down is one. A release
// can be missed (a window went or came while the key was down); a held key
// repeats many times a second, so a press that comes long after the last one
// of its key is a new press all the same.
// Longer than any display's pause before a held key repeats, and many times
// the pause between its repeats.
inline constexpr std::chrono::milliseconds longest_repeat_gap{1000};

struct held_keys {
    struct key {
        guint code;
        guint32 pressed;  // the last press, by the display's clock (ms)
    };
    std::vector<key> down;
};

// Drops the repeats of keys that the application's accelerators take, in
// `window`, before those accelerators see them; every other key repeats as
// before. Windows given the same `keys` share what is held: a dialog shown while
// a key is down sees its repeats as repeats.
void drop_command_key_repeats(GtkWidget* window, held_keys& keys);

}  // namespace quolvex::gtk
