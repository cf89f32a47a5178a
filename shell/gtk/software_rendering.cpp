#include "software_rendering.h"

#include <glib.h>

#include "startup_timeline.h"

namespace quolvex::gtk {

// Without a GPU render node the client used to take GTK's cairo renderer and turn
// the web view's acceleration off, for memory. The UI process then painted every
// frame on the CPU: typing fell seconds behind under load and a burst of zoom keys
// took 1.7 s to settle where MiniBrowser took 0.2 s. GTK's GL renderer on llvmpipe
// keeps up with MiniBrowser (scripts/bench.sh), so the defaults stand everywhere.
void choose_toolkit_renderer() noexcept {
    mark_startup_phase(g_getenv("GSK_RENDERER") == nullptr
                           ? "toolkit renderer: GTK's default"
                           : "toolkit renderer: GSK_RENDERER from the environment");
}

void end_start_up_frame_buffers() noexcept {}

}  // namespace quolvex::gtk
