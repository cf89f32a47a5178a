// Hands a URL to the desktop's default handler for its scheme through GIO: no
// shell and no launcher looked up on PATH.

#include "default_handler.h"

#include <gio/gio.h>

#include <string>

namespace quolvex::gtk {

void launch_default_handler(std::string_view uri) noexcept {
    try {
        const std::string text(uri);
        // Failures (no handler registered, launch errors) are dropped on purpose.
        g_app_info_launch_default_for_uri(text.c_str(), nullptr, nullptr);
    } catch (...) {
    }
}

}  // namespace quolvex::gtk
