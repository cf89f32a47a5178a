#include "startup_timeline.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace quolvex::gtk {
namespace {

struct timeline_state {
    bool mapped = false;
    bool startup_page_committed = false;
    bool startup_page_painted = false;
    bool app_page_loaded = false;
    int web_processes = 0;
};

timeline_state& state() {
    static timeline_state value;
    return value;
}

// The startup page is the one page not on the web.
bool is_web_page(WebKitWebView* web_view) noexcept {
    const char* uri = webkit_web_view_get_uri(web_view);
    if (uri == nullptr) return false;
    const std::string_view text(uri);
    return text.starts_with("http://") || text.starts_with("https://");
}

void on_window_map(GtkWidget*, gpointer) noexcept {
    if (std::exchange(state().mapped, true)) return;
    mark_startup_phase("window mapped");
}

void on_frame_clock_after_paint(GdkFrameClock*, gpointer) noexcept {
    timeline_state& s = state();
    if (!s.startup_page_committed || s.startup_page_painted) return;
    s.startup_page_painted = true;
    mark_startup_phase("first frame after the startup page committed");
}

void on_window_realize(GtkWidget* window, gpointer) noexcept {
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(window)) {
        g_signal_connect(clock, "after-paint", G_CALLBACK(on_frame_clock_after_paint), nullptr);
    }
}

void on_web_context_initialize_web_process_extensions(WebKitWebContext*, gpointer) noexcept {
    const std::string phase =
        "web process #" + std::to_string(++state().web_processes) + " launched";
    mark_startup_phase(phase.c_str());
}

}  // namespace

bool startup_timeline_enabled() noexcept {
    static const bool enabled = std::getenv("QUOLVEX_STARTUP_TIMELINE") != nullptr;
    return enabled;
}

void mark_startup_phase(const char* phase) noexcept {
    if (!startup_timeline_enabled()) return;
    std::fprintf(stderr, "quolvex-timeline %lld %s\n",
                 static_cast<long long>(g_get_monotonic_time()), phase);
    std::fflush(stderr);
}

void attach_startup_timeline(GtkWidget* window, WebKitWebView* web_view) noexcept {
    if (!startup_timeline_enabled()) return;
    g_signal_connect(window, "map", G_CALLBACK(on_window_map), nullptr);
    g_signal_connect(window, "realize", G_CALLBACK(on_window_realize), nullptr);
    g_signal_connect(webkit_web_view_get_context(web_view), "initialize-web-process-extensions",
                     G_CALLBACK(on_web_context_initialize_web_process_extensions), nullptr);
}

void mark_startup_load_event(WebKitWebView* web_view, WebKitLoadEvent event) noexcept {
    if (!startup_timeline_enabled()) return;
    timeline_state& s = state();
    if (s.app_page_loaded) return;
    const bool web = is_web_page(web_view);
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            // The page's replacement starts while the startup page is still shown.
            mark_startup_phase(s.startup_page_committed ? "app page load started"
                                                        : "startup page load started");
            break;
        case WEBKIT_LOAD_REDIRECTED: break;
        case WEBKIT_LOAD_COMMITTED:
            if (web) {
                mark_startup_phase("app page committed");
            } else if (!std::exchange(s.startup_page_committed, true)) {
                mark_startup_phase("startup page committed");
            }
            break;
        case WEBKIT_LOAD_FINISHED:
            if (web) {
                s.app_page_loaded = true;
                mark_startup_phase("app page load finished");
            } else {
                mark_startup_phase("startup page load finished");
            }
            break;
    }
}

}  // namespace quolvex::gtk
