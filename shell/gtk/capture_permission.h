#pragma once

// Camera and microphone requests: the user decides on each in a dialog, one at a
// time per web view. Screen sharing keeps the engine's default answer.

#include <webkit/webkit.h>

#include "capture_prompt.h"

namespace quolvex::gtk {

// The web view's `permission-request`; `gate` is the web view's own. True when
// the request is answered here.
bool ask_before_capture(capture_prompt_gate& gate, WebKitWebView* web_view,
                        WebKitPermissionRequest* request) noexcept;

}  // namespace quolvex::gtk
