#include "window_shell.h"

namespace quolvex {

// Unit tests never run the event loop.
std::unique_ptr<application_builder> default_application_builder() { return nullptr; }

}  // namespace quolvex
