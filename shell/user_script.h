#pragma once

// Scripts the web view runs at document start, in the page's world or in a
// named script world of the client's own.

#include <webkit/webkit.h>

#include <string>

#include "window_shell.h"

namespace quolvex::gtk {

// `world` nullptr: the page's own world.
void add_user_script(WebKitUserContentManager* content, const std::string& source,
                     script_frames frames, const char* world = nullptr);

}  // namespace quolvex::gtk
