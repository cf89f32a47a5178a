/*
 * Gives GTK registration and the web session one shared application identifier.
 */
#pragma once

#include "window_shell.h"

namespace quolvex::gtk {

inline constexpr const char* application_id = "com.quolvex.desktop";

}  // namespace quolvex::gtk
