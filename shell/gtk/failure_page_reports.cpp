/*
 * Runs a report script in the web view and, in development builds, prints the string it returns to
 * standard output. Two paths lead there: a completed fill script, and a timer that runs while the
 * committed document is a local page. Each has its own completion callback, so the line's prefix
 * tells which one it came from.
 */
#include "failure_page_reports.h"

#include <cstdio>

#include "failure_page_report_script.h"
#include "gobject_ptr.h"
#include "local_page.h"

namespace quolvex::gtk {
namespace {

#ifdef QUOLVEX_DEV_BUILD
constexpr std::string_view report_script = embedded::failure_page_report_script;

void print_report(GObject* source, GAsyncResult* outcome, const char* prefix) {
    g_autoptr(GError) failure = nullptr;
    auto value = gobject_ptr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(source), outcome, &failure));
    // A failed call leaves a null value; that or a non-string result prints nothing.
    if (!value || !jsc_value_is_string(value.get())) return;
    g_autofree char* text = jsc_value_to_string(value.get());
    std::printf("%s %s\n", prefix, text);
    std::fflush(stdout);
}

void on_reported(GObject* source, GAsyncResult* outcome, gpointer) noexcept {
    print_report(source, outcome, "failure-page");
}

void on_reported_now(GObject* source, GAsyncResult* outcome, gpointer) noexcept {
    print_report(source, outcome, "local-page-now");
}
#endif

}  // namespace

failure_page_reports::failure_page_reports(bool on) noexcept : on_(on) {}

failure_page_reports::~failure_page_reports() {
    // The timer holds a bare pointer to this object, so it must not outlive it.
    if (timer_ != 0) g_source_remove(timer_);
}

void failure_page_reports::page_committed(WebKitWebView* web_view,
                                          std::string_view address) noexcept {
    if (!on_) return;
    web_view_ = web_view;
    const bool local = is_local_page(address);
    // The zero check keeps a single timer when one local page follows another.
    if (local && timer_ == 0) timer_ = g_timeout_add(500, on_report_timer, this);
    if (!local && timer_ != 0) {
        g_source_remove(timer_);
        timer_ = 0;
    }
}

// What a local page shows between fills (the failure page's countdown, an
// attempt under way, the startup card's word on a silent server).
gboolean failure_page_reports::on_report_timer(gpointer data) noexcept {
#ifdef QUOLVEX_DEV_BUILD
    auto& self = *static_cast<failure_page_reports*>(data);
    webkit_web_view_call_async_javascript_function(
        self.web_view_, report_script.data(), static_cast<gssize>(report_script.size()), nullptr,
        nullptr, nullptr, nullptr, on_reported_now, nullptr);
#else
    (void)data;
#endif
    // Continuing keeps the id in `timer_` valid for the later g_source_remove.
    return G_SOURCE_CONTINUE;
}

void failure_page_reports::on_filled(GObject* source, GAsyncResult* outcome, gpointer) noexcept {
    g_autoptr(GError) failure = nullptr;
    auto value = gobject_ptr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(source), outcome, &failure));
    if (!value) return;
#ifdef QUOLVEX_DEV_BUILD
    // Started only once the fill has succeeded, so the report reads the page after it.
    webkit_web_view_call_async_javascript_function(
        WEBKIT_WEB_VIEW(source), report_script.data(), static_cast<gssize>(report_script.size()),
        nullptr, nullptr, nullptr, nullptr, on_reported, nullptr);
#endif
}

}  // namespace quolvex::gtk
