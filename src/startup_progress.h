#pragma once

// Where the start of the window stands, from the startup page's load to the
// application's first page loaded, and what each step brings: the engine's
// process swap, the first drawing of the web view, and the phases of the
// start-up timeline. The shell reports the web view's top-level loads and the
// window's first frames; this decides, so the start is tracked in one place.

#include <string>
#include <string_view>

namespace quolvex {

enum class top_load_event { started, redirected, committed, finished };

class startup_progress {
public:
    struct effects {
        // Cross-site navigations start in a new web process from now on.
        bool swap_processes = false;
        // The web view is drawn from now on.
        bool reveal = false;
        // The timeline's phase; empty when the event is none.
        std::string_view phase;
    };

    // A load of the top frame; `address` is the web view's address at the event.
    effects load_changed(top_load_event event, std::string_view address);

    // The timeline's phases of the window, each said once: empty when none.
    std::string_view window_mapped();
    std::string_view frame_painted();
    // Each web process launched for the window, numbered from 1.
    std::string web_process_launched();

    // Whether a painted frame can still mark a phase: once the first frame after
    // the startup page has been painted, frames need not be reported.
    bool waits_for_frame() const noexcept { return !frame_painted_; }

private:
    // The window's first load is the startup page's. The application's first
    // page shares that page's web process; from the load that leaves it on,
    // the process swap is needed again.
    enum class stage { first_load, first_document_shown, leaving_first_document };

    stage stage_ = stage::first_load;
    bool revealed_ = false;
    bool app_page_loaded_ = false;  // the timeline ends there
    bool mapped_ = false;
    bool frame_painted_ = false;
    int web_processes_ = 0;
};

}  // namespace quolvex
