/*
 * Builds the main window around the configured application address. The address and the script are
 * obtained before the builder is made, and the first step to fail ends the set-up with its own
 * error.
 */
#include "setup_hook.h"

#include "app_url.h"
#include "initialization_script.h"
#include "navigation.h"

namespace quolvex {

status setup_main_window(application& app) {
    auto app_url = configured_app_url();
    if (!app_url) return std::move(app_url).error();

    // Three handlers each take over an address of their own by move. The copies are made up front
    // so that app_url itself is never moved from: the script and the top-frame patterns still read
    // it afterwards.
    whatwg::url handler_copy = app_url.value();
    whatwg::url failure_page_copy = app_url.value();
    whatwg::url destination_copy = app_url.value();

    auto script = initialization_script(app_url.value());
    if (!script) return std::move(script).error();

    auto builder = app.create_window_builder(std::string(main_window_label), "index.html");
    builder->title(std::string(main_window_title))
        .inner_size(main_window_width, main_window_height)
        .min_inner_size(main_window_min_width, main_window_min_height)
        .set_resizable(resizable::yes)
        .set_zoom_hotkeys(zoom_hotkeys::enabled)
        .initialization_script(std::move(script).value(), script_frames::top_level_only)
        .top_frame_allowed(internal_top_frame_patterns(app_url.value()))
        .on_navigation(make_navigation_handler(std::move(handler_copy)))
        .on_new_window(make_new_window_handler())
        .failure_page(std::move(failure_page_copy))
        .expected_destination(std::move(destination_copy));

    auto window = builder->build();
    if (!window) return std::move(window).error();
    return {};
}

}  // namespace quolvex
