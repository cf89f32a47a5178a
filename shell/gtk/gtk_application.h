#pragma once

#include <memory>

#include "window_shell.h"

namespace quolvex::gtk {

// The window shell over GtkApplication, for the program's entry to hand to `run`.
std::unique_ptr<application_builder> make_application_builder();

}  // namespace quolvex::gtk
