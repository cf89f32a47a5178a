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

// Without a GPU, GTK's GL renderer runs on llvmpipe. Each frame it uploads the web
// view's whole image as a texture and rasterises the window: 25 ms of the main
// thread a frame while typing, against 10 ms for the cairo renderer, and a key that
// arrives meanwhile waits. With cairo the client typed and scrolled ahead of
// MiniBrowser, started sooner and took less memory (the README's interactivity
// table). A user's GSK_RENDERER is kept.
void choose_toolkit_renderer() noexcept {
    if (g_getenv("GSK_RENDERER") != nullptr) {
        mark_startup_phase("toolkit renderer: GSK_RENDERER from the environment");
    } else if (software_rendering_only()) {
        g_setenv("GSK_RENDERER", "cairo", FALSE);
        mark_startup_phase("toolkit renderer: cairo (no GPU render node)");
    } else {
        mark_startup_phase("toolkit renderer: GTK's default");
    }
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
        mark_startup_phase("web view acceleration: off (no GPU render node)");
    } else {
        mark_startup_phase("web view acceleration: the engine's default");
    }
}

}  // namespace quolvex::gtk
