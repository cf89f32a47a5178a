#pragma once

// Development builds can report what the failure page (or the startup card)
// shows, read from the page's own world, so that end-to-end tests see the page
// as the user does: after each fill of the failure page, and twice a second
// while a local page shows. Release builds report nothing.

#include <webkit/webkit.h>

#include <string_view>

namespace quolvex::gtk {

class failure_page_reports {
public:
    explicit failure_page_reports(bool on) noexcept;
    ~failure_page_reports();
    failure_page_reports(const failure_page_reports&) = delete;
    failure_page_reports& operator=(const failure_page_reports&) = delete;

    bool on() const noexcept { return on_; }
    // A document has committed: the reports run while it is a local page.
    void page_committed(WebKitWebView* web_view, std::string_view address) noexcept;
    // The completion of the fill script: prints the filled page.
    static void on_filled(GObject* source, GAsyncResult* outcome, gpointer) noexcept;

private:
    static gboolean on_report_timer(gpointer data) noexcept;

    bool on_;
    WebKitWebView* web_view_ = nullptr;  // borrowed: the web view outlives its window's state
    guint timer_ = 0;
};

}  // namespace quolvex::gtk
