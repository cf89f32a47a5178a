#pragma once

#include "result.h"
#include "window_shell.h"

namespace quolvex {

inline constexpr std::string_view main_window_label = "main";
inline constexpr std::string_view main_window_title = "Quolvex";
inline constexpr double main_window_width = 1440, main_window_height = 900;
inline constexpr double main_window_min_width = 1080, main_window_min_height = 680;

// Creates the main window once the application has finished launching. Errors of
// the steps it calls are returned unchanged.
status setup_main_window(application& app);

}  // namespace quolvex
