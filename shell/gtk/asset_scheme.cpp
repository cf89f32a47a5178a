#include "asset_scheme.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <exception>
#include <string>
#include <utility>

#include "asset_serving.h"
#include "gobject_ptr.h"
#include "local_page.h"

namespace quolvex::gtk {
namespace {

// What every request of one registration shares; owned by the web context.
struct scheme_state {
    std::shared_ptr<const application_context> context;
    std::string window_origin;
};

// One request in flight. The worker fills `response`; the main thread reads it.
struct request_job {
    gobject_ptr<WebKitURISchemeRequest> request;
    std::string uri;
    std::shared_ptr<const application_context> context;
    std::string window_origin;
    asset_response response;
};

void serve_on_worker(GTask* task, gpointer /*source*/, gpointer data,
                     GCancellable* /*cancellable*/) noexcept {
    auto* job = static_cast<request_job*>(data);
    job->response = serve_asset_request(job->uri, *job->context->assets,
                                        job->context->config.security, job->window_origin);
    g_task_return_boolean(task, TRUE);
}

// WebKit may only be called on the main thread: finishing a request from a
// worker appears to work but calls into WebKit off its thread.
void on_request_served(GObject* /*source*/, GAsyncResult* outcome, gpointer /*data*/) noexcept {
    GTask* task = G_TASK(outcome);
    auto* job = static_cast<request_job*>(g_task_get_task_data(task));
    (void)g_task_propagate_boolean(task, nullptr);

    asset_response& response = job->response;
    const gsize length = response.body.size();
    // The body moves into the bytes object; the stream keeps it alive for WebKit.
    auto* body = new std::string(std::move(response.body));
    g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    auto stream = gobject_ptr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    auto answer = gobject_ptr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));

    // Without an explicit status WebKit reports 200 for everything.
    webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status),
                                          nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        if (name == "content-type") {
            webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
        }
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    soup_message_headers_append(headers, "content-length", std::to_string(length).c_str());
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(job->request.get(), answer.get());
}

void on_asset_scheme_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
    const auto* state = static_cast<const scheme_state*>(data);
    request_job* job = nullptr;
    try {
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        job = new request_job{gobject_ptr<WebKitURISchemeRequest>::retain(request),
                              uri != nullptr ? uri : "",
                              state->context,
                              state->window_origin,
                              {}};
    } catch (const std::exception& failure) {
        g_autoptr(GError) error =
            g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, failure.what());
        webkit_uri_scheme_request_finish_error(request, error);
        return;
    }
    // The running task holds its own reference until completion.
    const auto task =
        gobject_ptr<GTask>::adopt(g_task_new(nullptr, nullptr, on_request_served, nullptr));
    g_task_set_task_data(task.get(), job, [](gpointer p) { delete static_cast<request_job*>(p); });
    g_task_run_in_thread(task.get(), serve_on_worker);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* web_context,
                           std::shared_ptr<const application_context> context,
                           std::string window_origin) {
    const std::string scheme(local_page_scheme);
    auto* state = new scheme_state{std::move(context), std::move(window_origin)};
    webkit_web_context_register_uri_scheme(
        web_context, scheme.c_str(), on_asset_scheme_request, state,
        [](gpointer p) { delete static_cast<scheme_state*>(p); });
}

}  // namespace quolvex::gtk
