#pragma once

// Rendering choices for machines without a GPU, where GL runs on Mesa's software
// rasteriser (llvmpipe). GTK renders with cairo there: a frame costs the main
// thread less than half what the GL path does, so keys and wheel notches wait less
// (the interactivity table in the README). The web view's accelerated compositing
// is turned off there: without it no flat frame shows between pages, and the web
// process is about 120 MiB smaller. Machines with a GPU keep both defaults.

#include <webkit/webkit.h>

namespace quolvex::gtk {

// True when the kernel offers no DRM render node, so every GL context is software.
bool software_rendering_only() noexcept;

// Before GTK makes its first renderer and before any other thread starts: picks
// cairo without a GPU unless the user set GSK_RENDERER, and notes the choice on
// the start-up timeline.
void choose_toolkit_renderer() noexcept;

// Turns WebKit's hardware acceleration off when there is no GPU.
void choose_web_view_acceleration(WebKitSettings* settings) noexcept;

}  // namespace quolvex::gtk
