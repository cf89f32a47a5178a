/*
 * Starts asynchronous calls on a web view and, where something is left to do, finishes them in a
 * callback. What such a callback needs travels in a heap job, which it takes into a unique_ptr at
 * once, so the job is freed on each way out. The job also holds a reference to the web view, which
 * is therefore still there when the callback runs. Scripts get their values as named arguments and
 * run in the shell's own script world.
 */
#include "document_actions.h"

#include <memory>
#include <string_view>
#include <utility>

#include "failure_page_fill_script.h"
#include "gobject_ptr.h"
#include "server_failure.h"
#include "user_script.h"

namespace quolvex::gtk {
namespace {

// Run as a function body in which `target` is a named argument, so the address needs no quoting or
// escaping.
constexpr const char* replace_script = "location.replace(target); return true;";

struct replace_job {
    gobject_ptr<WebKitWebView> web_view;
    std::string target;
};

void on_replaced(GObject* source, GAsyncResult* outcome, gpointer data) noexcept {
    std::unique_ptr<replace_job> job(static_cast<replace_job*>(data));
    g_autoptr(GError) failure = nullptr;
    auto value = gobject_ptr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(source), outcome, &failure));
    // Only a null value, the mark of a failed call, leads to the load; what the script returned is
    // not looked at.
    if (!value) webkit_web_view_load_uri(job->web_view.get(), job->target.c_str());
}

struct body_job {
    gobject_ptr<WebKitWebView> web_view;
    std::string address;
    std::function<void(std::string, bool)> read;
};

void on_body_read(GObject* source, GAsyncResult* outcome, gpointer data) noexcept {
    std::unique_ptr<body_job> job(static_cast<body_job*>(data));
    gsize length = 0;
    g_autoptr(GError) failure = nullptr;
    g_autofree guchar* body = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source),
                                                                  outcome, &length, &failure);
    // The failure is tested first: on an error the length is 0, and the result would otherwise
    // look like an empty document.
    const bool blank =
        failure == nullptr && is_blank_body({reinterpret_cast<const char*>(body), length});
    // The caller's function may throw, and an exception leaving this noexcept callback would end
    // the program. The job, and with it the hold on the web view, goes only after `read` has
    // returned.
    try {
        job->read(std::move(job->address), blank);
    } catch (...) {
    }
}

}  // namespace

void fill_failure_card(WebKitWebView* web_view, const recovery_action::fill_client_page& fill,
                       unsigned filled, GAsyncReadyCallback done) {
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "title", "s", fill.content.title.c_str());
    g_variant_dict_insert(&arguments, "status", "s", fill.content.status.c_str());
    g_variant_dict_insert(&arguments, "host", "s", fill.content.host.c_str());
    g_variant_dict_insert(&arguments, "kind", "s",
                          std::string(failure_kind_name(fill.content.kind)).c_str());
    g_variant_dict_insert(&arguments, "target", "s", fill.retry_target.c_str());
    g_variant_dict_insert(&arguments, "attempt", "u", fill.attempt);
    // The entry is a plain double with no empty state, so -1 stands for no planned retry.
    g_variant_dict_insert(&arguments, "next", "d",
                          fill.next_retry ? static_cast<double>(fill.next_retry->count()) : -1.0);
    g_variant_dict_insert(&arguments, "filled", "u", filled);
    g_variant_dict_insert(&arguments, "open", "s", fill.content.browser_address.c_str());
    constexpr std::string_view script = embedded::failure_page_fill_script;
    webkit_web_view_call_async_javascript_function(
        web_view, script.data(), static_cast<gssize>(script.size()), g_variant_dict_end(&arguments),
        shell_script_world, nullptr, nullptr, done, nullptr);
}

void replace_document(WebKitWebView* web_view, const std::string& address) {
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "target", "s", address.c_str());
    webkit_web_view_call_async_javascript_function(
        web_view, replace_script, -1, g_variant_dict_end(&arguments), shell_script_world, nullptr,
        nullptr, on_replaced,
        new replace_job{gobject_ptr<WebKitWebView>::retain(web_view), address});
}

void read_document_body(WebKitWebView* web_view,
                        std::function<void(std::string address, bool blank)> read) {
    WebKitWebResource* resource = webkit_web_view_get_main_resource(web_view);
    const char* uri = webkit_web_view_get_uri(web_view);
    // Without a main resource or an address nothing is started, and `read` is never called.
    if (resource == nullptr || uri == nullptr) return;
    // The address is copied now, so `read` gets the one the body was asked for even if the web
    // view has moved on by then.
    webkit_web_resource_get_data(
        resource, nullptr, on_body_read,
        new body_job{gobject_ptr<WebKitWebView>::retain(web_view), uri, std::move(read)});
}

}  // namespace quolvex::gtk
