/*
 * Keeps the first error given to fail and quits the application; outcome returns that error, or
 * success when there is none.
 */
#include "setup_failure.h"

#include <utility>

namespace quolvex::gtk {

setup_failure::setup_failure(GApplication* app) : app_(gobject_ptr<GApplication>::retain(app)) {}

void setup_failure::fail(error failure) noexcept {
    if (!failure_) failure_ = std::move(failure);
    g_application_quit(app_.get());
}

status setup_failure::outcome() const {
    if (failure_) return *failure_;
    return {};
}

}  // namespace quolvex::gtk
