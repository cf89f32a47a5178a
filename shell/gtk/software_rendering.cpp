#include "software_rendering.h"

#include <glib.h>

#include <string_view>

namespace quolvex::gtk {

bool software_rendering_only() noexcept {
    static const bool software = [] {
        GDir* folder = g_dir_open("/dev/dri", 0, nullptr);
        if (folder == nullptr) return true;
        bool render_node = false;
        while (const char* name = g_dir_read_name(folder)) {
            if (std::string_view(name).starts_with("renderD")) {
                render_node = true;
                break;
            }
        }
        g_dir_close(folder);
        return !render_node;
    }();
    return software;
}

void choose_toolkit_renderer() noexcept {
    // Measured under software GL: the UI process's PSS fell from about 166 to
    // 71 MiB with the cairo renderer, and the window painted sooner.
    if (g_getenv("GSK_RENDERER") == nullptr && software_rendering_only()) {
        g_setenv("GSK_RENDERER", "cairo", FALSE);
    }
}

void choose_web_view_acceleration(WebKitSettings* settings) noexcept {
    // Measured under software GL: the web processes' PSS fell by about 120 MiB.
    if (software_rendering_only()) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
}

}  // namespace quolvex::gtk
