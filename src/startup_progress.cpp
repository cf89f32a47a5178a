/*
 * Turns the window's load, mapping and painting events into phase texts and into requests to
 * reveal the window or swap processes. The stage moves from the first load to the first document
 * shown and on to leaving it, while separate flags keep one-time reports from repeating. Once a
 * web page has finished loading, load events give no more phase texts.
 */
#include "startup_progress.h"

#include <utility>

#include "load_failure.h"
#include "local_page.h"
#include "whatwg/url.h"

namespace quolvex {
namespace {

enum class page_kind { startup_page, client_page, web_page, other };

// The client's own pages by their one test; a page on the web has a host, which
// about:blank and the other documents of no origin lack.
page_kind page_kind_of(std::string_view address) {
    const auto parsed = whatwg::parse(address);
    if (!parsed) return page_kind::other;
    // Tested before the local page, so an address that passes both tests counts as the client's
    // page and gets no startup phase.
    if (is_failure_page(parsed.value())) return page_kind::client_page;
    if (is_local_page(parsed.value())) return page_kind::startup_page;
    return parsed->has_host() ? page_kind::web_page : page_kind::other;
}

}  // namespace

startup_progress::effects startup_progress::load_changed(top_load_event event,
                                                         std::string_view address) {
    effects out;
    // A failed load finishes too: the window never stays undrawn.
    if (event == top_load_event::finished && !std::exchange(revealed_, true)) out.reveal = true;
    const page_kind kind = page_kind_of(address);
    switch (event) {
        case top_load_event::started:
            // Only the first start after the first commit asks for the swap, since the stage moves
            // on at once.
            if (stage_ == stage::first_document_shown) {
                stage_ = stage::leaving_first_document;
                out.swap_processes = true;
            }
            if (!app_page_loaded_) {
                // The page's replacement starts while the startup page is still shown.
                out.phase = stage_ == stage::first_load ? "startup page load started"
                                                        : "app page load started";
            }
            break;
        case top_load_event::redirected: break;
        case top_load_event::committed: {
            // Read before the stage changes, because the startup page's phase below depends on it.
            const bool first = stage_ == stage::first_load;
            if (first) stage_ = stage::first_document_shown;
            if (app_page_loaded_) break;
            if (kind == page_kind::web_page) {
                out.phase = "app page committed";
            } else if (first && kind == page_kind::startup_page) {
                out.phase = "startup page committed";
            }
            break;
        }
        case top_load_event::finished:
            // A finished failure page leaves the flag unset, so a later load of the application is
            // still reported.
            if (app_page_loaded_) break;
            if (kind == page_kind::web_page) {
                app_page_loaded_ = true;
                out.phase = "app page load finished";
            } else if (kind == page_kind::startup_page) {
                out.phase = "startup page load finished";
            }
            break;
    }
    return out;
}

std::string_view startup_progress::window_mapped() {
    // exchange returns the old value, so the text comes on the first call and an empty view after
    // that.
    return std::exchange(mapped_, true) ? std::string_view() : "window mapped";
}

std::string_view startup_progress::frame_painted() {
    // The order of the two tests matters: during the first load the exchange is not reached, so a
    // frame painted before the commit does not use up the single report.
    if (stage_ == stage::first_load || std::exchange(frame_painted_, true)) return {};
    return "first frame after the startup page committed";
}

std::string startup_progress::web_process_launched() {
    return "web process #" + std::to_string(++web_processes_) + " launched";
}

}  // namespace quolvex
