#include "software_rendering.h"

#include <glib.h>
#include <malloc.h>

#include <string_view>
#include <utility>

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

namespace {

bool frame_buffers_kept = false;

// The cairo renderer paints every frame into window-sized images. Above malloc's
// default threshold (128 KiB) each is mapped and unmapped afresh, and the page
// faults and zeroing held the main thread for tens of milliseconds a frame while
// the startup card showed, delaying the engine's requests to it. Kept in the
// heap, the memory is reused. Measured under software GL, warm HOME: the card's
// time fell from about 0.21 to 0.15-0.19 s and the load over a 100 ms round
// trip from 1.81 to 1.59 s.
void keep_frame_buffers_in_the_heap() noexcept {
    constexpr int largest_kept = 32 * 1024 * 1024;  // the most malloc accepts
    mallopt(M_MMAP_THRESHOLD, largest_kept);
    mallopt(M_TRIM_THRESHOLD, 2 * largest_kept);
    frame_buffers_kept = true;
}

}  // namespace

void choose_toolkit_renderer() noexcept {
    // Measured under software GL: the UI process's PSS fell from about 166 to
    // 71 MiB with the cairo renderer, and the window painted sooner.
    if (g_getenv("GSK_RENDERER") == nullptr && software_rendering_only()) {
        g_setenv("GSK_RENDERER", "cairo", FALSE);
        keep_frame_buffers_in_the_heap();
    }
}

void end_start_up_frame_buffers() noexcept {
    if (!std::exchange(frame_buffers_kept, false)) return;
    // Kept for the whole run, the buffers stayed resident at rest (about 13 MiB
    // more PSS): malloc's default thresholds return, and what is free goes back.
    constexpr int malloc_default = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, malloc_default);
    mallopt(M_TRIM_THRESHOLD, malloc_default);
    malloc_trim(0);
}

void choose_web_view_acceleration(WebKitSettings* settings) noexcept {
    // Measured under software GL: the web processes' PSS fell by about 120 MiB.
    if (software_rendering_only()) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
}

}  // namespace quolvex::gtk
