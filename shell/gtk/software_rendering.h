#pragma once

// Rendering choices for machines without a GPU, where GL runs on Mesa's software
// rasteriser (llvmpipe). GTK's own renderer stays its default there: its GL path
// keeps up with typing, scrolling and bursts of keys where the cairo path did not
// (the interactivity table in the README). The web view's accelerated
// compositing is turned off there: without it no flat frame shows between pages,
// and the web process is about 120 MiB smaller.

#include <webkit/webkit.h>

namespace quolvex::gtk {

// True when the kernel offers no DRM render node, so every GL context is software.
bool software_rendering_only() noexcept;

// Before GTK starts: notes on the start-up timeline which renderer GTK will
// choose (its default, or the user's GSK_RENDERER).
void choose_toolkit_renderer() noexcept;

// Turns WebKit's hardware acceleration off when there is no GPU.
void choose_web_view_acceleration(WebKitSettings* settings) noexcept;

}  // namespace quolvex::gtk
