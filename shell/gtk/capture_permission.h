#pragma once

// Camera and microphone requests: the user decides on each in a dialog, one at a
// time per web view. Screen sharing keeps the engine's default answer.

#include <webkit/webkit.h>

namespace quolvex::gtk {

void ask_before_capture(WebKitWebView* web_view);

}  // namespace quolvex::gtk
