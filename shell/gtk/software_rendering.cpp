#include "software_rendering.h"

#include <glib.h>

#include <string_view>

#include "startup_timeline.h"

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

// Without a GPU the client used to take GTK's cairo renderer, for memory. The UI
// process then painted every frame on the CPU: typing fell seconds behind under
// load and a burst of zoom keys took 1.7 s to settle where MiniBrowser took
// 0.2 s. GTK's GL renderer on llvmpipe keeps up (scripts/bench.sh).
void choose_toolkit_renderer() noexcept {
    mark_startup_phase(g_getenv("GSK_RENDERER") == nullptr
                           ? "toolkit renderer: GTK's default"
                           : "toolkit renderer: GSK_RENDERER from the environment");
}

// With accelerated compositing on llvmpipe, the web view showed nothing, only the
// window's own background, for 0.1-0.3 s after each new page committed (captured
// frame by frame, e2e.test_redirect_away); without it the engine paints each page
// into the frame GTK composites, and that gap is gone. It also took about 120 MiB
// more in the web process.
void choose_web_view_acceleration(WebKitSettings* settings) noexcept {
    if (software_rendering_only()) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
}

}  // namespace quolvex::gtk
