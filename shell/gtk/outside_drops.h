#pragma once

// Drops from other programs are refused; the page's own drags keep the engine's
// drag and drop.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <vector>

#include "gobject_ptr.h"

namespace quolvex::gtk {

// The engine's drop targets are taken off the web view when a drag from another
// program enters the window, and put back when one of the page's own does. (Not
// on leaving: the window is left before the drop is delivered.) A drag that
// started in this process has its GdkDrag; one from outside has none.
struct drop_guard {
    // Takes the web view's drop targets into the guard's keeping.
    explicit drop_guard(WebKitWebView* web_view);

    void attach(bool wanted);

    // borrowed
    GtkWidget* web_view;
    // owned: the engine's drop targets, also while they are off the web view
    std::vector<gobject_ptr<GtkEventController>> targets;
    bool attached = true;
};

// `ancestor` holds the web view (the window, say): it sees a drag enter before
// the web view does.
// `guard` outlives the ancestor's controllers.
void refuse_outside_drops(GtkWidget* ancestor, drop_guard& guard);

}  // namespace quolvex::gtk
