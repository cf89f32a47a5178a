#pragma once

// The toolkit's renderer and the web view's acceleration are GTK's and the
// engine's defaults on every machine: with no GPU both draw with GL on Mesa's
// software rasteriser, which keeps up with typing, scrolling and bursts of keys
// where the CPU paths did not (the interactivity table in the README).

namespace quolvex::gtk {

// Before GTK starts: notes on the start-up timeline which renderer GTK will
// choose (its default, or the user's GSK_RENDERER).
void choose_toolkit_renderer() noexcept;

// Once the start is over. Nothing is held for the start any more (the cairo
// renderer's frame buffers went with it); the call stays for its caller.
void end_start_up_frame_buffers() noexcept;

}  // namespace quolvex::gtk
