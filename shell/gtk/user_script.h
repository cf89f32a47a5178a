#pragma once

// Scripts the web view runs at document start, in the page's world or in a
// named script world of the client's own.

#include <webkit/webkit.h>

#include <string>

#include "window_shell.h"

namespace quolvex::gtk {

// The world of the shell's own scripts: the page cannot reach into it or replace
// the DOM functions they use, and still receives the events they dispatch.
inline constexpr const char* shell_script_world = "quolvex-shell";

// `world` nullptr: the page's own world. `block_list`: null-terminated URL
// patterns of documents the script stays out of, or nullptr.
void add_user_script(WebKitUserContentManager* content, const std::string& source,
                     script_frames frames, const char* world = nullptr,
                     const char* const* block_list = nullptr);

}  // namespace quolvex::gtk
