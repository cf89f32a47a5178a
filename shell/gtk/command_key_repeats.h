#pragma once

// The client's own keys act once per press. A key held down repeats, and a
// held Control+Q would otherwise be a second Quit while the page or the user is
// being asked, which ends the client without the user's answer.

#include <gtk/gtk.h>

#include <vector>

#include "held_keys.h"

namespace quolvex::gtk {

// The keys held down in the main window and its dialogs: the one record that
// the client's own keys, the zoom keys and the count of the user's presses read
// (the rule is `held_keys`, src/held_keys.h). Windows given the same record
// share what is held: a dialog shown while a key is down sees its repeats as
// repeats.
class key_record {
public:
    key_record() = default;
    ~key_record();
    key_record(const key_record&) = delete;
    key_record& operator=(const key_record&) = delete;

    // What the key press being delivered is. Events at the latest time are kept
    // while their addresses tell them apart.
    key_press pressed(GdkEvent* event);
    void released(GdkEvent* event);

private:
    held_keys held_;
    std::vector<GdkEvent*> kept_;  // owned
};

// A press that the application's accelerators must not act on again in
// `window`: a repeat, or a second delivery, of a key they take.
bool is_command_key_again(GtkWidget* window, key_press press, guint keyval, GdkModifierType state);

// For a window whose keys nothing else reads (a dialog): records its keys in
// `keys` and drops the repeats of the keys the application's accelerators take,
// before those accelerators see them; every other key repeats as before.
void drop_command_key_repeats(GtkWidget* window, key_record& keys);

}  // namespace quolvex::gtk
