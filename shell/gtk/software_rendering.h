#pragma once

// Rendering choices for machines without a GPU, where both GTK's GL renderer and
// WebKit's accelerated compositing run on a software rasteriser (llvmpipe): there
// they cost start-up time and tens of MiB in each process and buy nothing, so the
// CPU paths are taken instead. Machines with a GPU keep the toolkit's defaults.

#include <webkit/webkit.h>

namespace quolvex::gtk {

// True when the kernel offers no DRM render node, so every GL context is software.
bool software_rendering_only() noexcept;

// Before GTK starts: picks GTK's cairo renderer when there is no GPU, unless the
// user chose a renderer with GSK_RENDERER; its frames then reuse heap memory.
void choose_toolkit_renderer() noexcept;

// Once the start is over (a page other than the startup card has loaded): the
// memory the start kept for its frames is given back.
void end_start_up_frame_buffers() noexcept;

// Turns WebKit's hardware acceleration off when there is no GPU.
void choose_web_view_acceleration(WebKitSettings* settings) noexcept;

}  // namespace quolvex::gtk
