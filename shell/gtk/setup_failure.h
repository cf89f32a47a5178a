#pragma once

#include <gio/gio.h>

#include <string_view>

namespace quolvex::gtk {

// Ends the client as a failed start: the message on standard error after the
// setup hook's prefix, and the start-up failure's exit status once the loop ends.
void end_with_setup_failure(GApplication* app, std::string_view message) noexcept;

// The exit status a setup failure left on `app`; 0 when there was none.
int setup_failure_status(GApplication* app) noexcept;

}  // namespace quolvex::gtk
