#pragma once

#include <gio/gio.h>

#include <memory>
#include <string_view>

#include "window_shell.h"

namespace quolvex::gtk {

// The window shell over GtkApplication, for the program's entry to hand to `run`.
std::unique_ptr<application_builder> make_application_builder();

// Opens `uri` with the desktop's default handler for its scheme; failures are dropped.
void launch_default_handler(std::string_view uri) noexcept;

// Ends the client as a failed start: the message on standard error after the
// setup hook's prefix, and the start-up failure's exit status.
void end_with_setup_failure(GApplication* app, std::string_view message) noexcept;

}  // namespace quolvex::gtk
