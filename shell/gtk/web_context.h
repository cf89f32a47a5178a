#pragma once

// The web context every web view of the client uses, made once per process.

#include <webkit/webkit.h>

#include <memory>

#include "application_context.h"

namespace quolvex::gtk {

// Its web processes run under a memory limit the engine enforces by ending them;
// the local-page scheme serves `context`'s asset table; spell checking uses the
// system's dictionaries.
// Call once; the context stays until the process ends.
WebKitWebContext* make_web_context(std::shared_ptr<const application_context> context);

}  // namespace quolvex::gtk
