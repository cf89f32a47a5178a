#pragma once

// A session bus for a client started where there is none (an X session over
// SSH, a bare window manager without a bus of its own). GTK and the engine
// need one: without it the engine's sandbox cannot start its bus proxy and the
// process ends on a trap.

#include "result.h"

namespace quolvex::gtk {

// Leaves a session bus that answers as it is. Otherwise starts a private one,
// as `dbus-run-session` does, and names it in the environment for GTK and the
// engine's processes; it ends with the client's process, however that ends.
// An error says what is missing. Call before GTK starts and before any thread
// of the client's own.
status ensure_session_bus();

}  // namespace quolvex::gtk
