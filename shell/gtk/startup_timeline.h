#pragma once

// A timeline of one start, for the start-up benchmark: with
// QUOLVEX_STARTUP_TIMELINE set, each phase prints one line
// "quolvex-timeline <CLOCK_MONOTONIC µs> <phase>" on standard error, so the
// benchmark can set the client's own phases beside what it sees from outside.
// Without the variable nothing is connected and nothing is printed.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace quolvex::gtk {

bool startup_timeline_enabled() noexcept;

// Prints the phase when the timeline is on.
void mark_startup_phase(const char* phase) noexcept;

// Marks the window's first mapping, the first frame after the startup page
// commits, and every web process the web view's context launches.
void attach_startup_timeline(GtkWidget* window, WebKitWebView* web_view) noexcept;

// The web view's `load-changed`: marks the start, commit and end of each
// top-level load up to the first page on the web.
void mark_startup_load_event(WebKitWebView* web_view, WebKitLoadEvent event) noexcept;

}  // namespace quolvex::gtk
