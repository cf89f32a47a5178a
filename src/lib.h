#pragma once

#include <memory>

#include "startup.h"
#include "window_shell.h"

namespace quolvex {

// The client's whole start-up: builds the application context on a thread of its
// own, hands it to `shell` and runs the event loop. Every start-up failure ends
// the process with exit status 101.
void run(std::unique_ptr<application_builder> shell);

// The same start-up with the application context made by `create` (on the context
// creation thread) in place of the compiled-in one.
void run(std::unique_ptr<application_builder> shell, context_factory create);

}  // namespace quolvex
