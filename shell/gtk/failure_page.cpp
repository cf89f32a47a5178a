#include "failure_page.h"

#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "dev_settings.h"
#include "engine_reports.h"
#include "failure_recovery.h"
#include "gobject_ptr.h"
#include "load_failure.h"
#include "local_page.h"
#include "server_failure.h"
#include "user_script.h"

namespace quolvex::gtk {
namespace {

// Removes the main-loop source `source` names, if any, and forgets it.
void remove_source(guint& source) noexcept {
    if (source != 0) g_source_remove(source);
    source = 0;
}

// Fills the failure card; false when the document is not the failure page.
constexpr const char* fill_script = R"js(
const card = document.querySelector('.failure-card');
if (!card) return false;
document.getElementById('failureTitle').textContent = title;
document.getElementById('failureStatus').textContent = status;
card.setAttribute('data-kind', kind);
card.setAttribute('data-host', host);
card.setAttribute('data-retry', target);
card.setAttribute('data-attempt', String(attempt));
card.setAttribute('data-next-retry', next >= 0 ? String(next) : '');
card.setAttribute('data-filled', String(filled));
card.setAttribute('data-open', open);
const openButton = document.getElementById('openButton');
if (openButton) openButton.hidden = !open;
document.title = title;
return true;
)js";

constexpr const char* replace_script = "location.replace(target); return true;";

#ifdef QUOLVEX_DEV_BUILD
// Development builds can report what the failure page (or the startup card)
// shows, read from the page's own world, so that end-to-end tests see the page
// as the user does.
constexpr const char* report_script = R"js(
const card = document.querySelector('.failure-card');
if (!card) {
  const line = document.getElementById('startupStatus');
  if (!line) return null;
  const retry = document.getElementById('startupRetry');
  return JSON.stringify({page: 'startup', status: line.textContent,
                         button: retry ? retry.textContent : null, href: location.href});
}
const button = document.getElementById('retryButton');
const box = button.getBoundingClientRect();
const openButton = document.getElementById('openButton');
const openBox = openButton.getBoundingClientRect();
return JSON.stringify({
  page: 'failure',
  title: document.getElementById('failureTitle').textContent,
  status: document.getElementById('failureStatus').textContent,
  retryStatus: document.getElementById('retryStatus').textContent,
  host: card.getAttribute('data-host'),
  kind: card.getAttribute('data-kind'),
  button: button.textContent,
  buttonDisabled: button.disabled,
  buttonX: box.left + box.width / 2, buttonY: box.top + box.height / 2,
  open: openButton.hidden ? null : openButton.textContent,
  openAddress: card.getAttribute('data-open'),
  openX: openBox.left + openBox.width / 2, openY: openBox.top + openBox.height / 2,
  width: innerWidth, height: innerHeight,
  bridge: typeof window.__QUOLVEX_BRIDGE__,
  history: history.length,
  href: location.href,
});
)js";
#endif

}  // namespace

class failure_page_controller {
public:
    failure_page_controller(WebKitWebView* web_view, whatwg::url app_url)
        : web_view_(web_view),
          app_url_(std::move(app_url)),
          monitor_(gobject_ptr<GNetworkMonitor>::retain(g_network_monitor_get_default())) {
        // Certificate errors end the load, explicitly; the failure page says why.
        if (WebKitNetworkSession* session = webkit_web_view_get_network_session(web_view)) {
            webkit_network_session_set_tls_errors_policy(session, WEBKIT_TLS_ERRORS_POLICY_FAIL);
        }
#ifdef QUOLVEX_DEV_BUILD
        report_ = dev_flag("QUOLVEX_DEV_REPORT_FAILURE_PAGE");
        timed_retries_ = !dev_flag("QUOLVEX_DEV_NO_TIMED_RETRY");
#endif
        if (monitor_) {
            monitor_handler_ =
                g_signal_connect(monitor_.get(), "network-changed",
                                 G_CALLBACK(on_network_monitor_network_changed), this);
        }
    }

    ~failure_page_controller() {
        stop_timer();
        stop_reload_watch();
        stop_reports();
        if (monitor_handler_ != 0) g_signal_handler_disconnect(monitor_.get(), monitor_handler_);
    }

    failure_page_controller(const failure_page_controller&) = delete;
    failure_page_controller& operator=(const failure_page_controller&) = delete;

    // The application's document answered by a gateway's error or an empty 5xx:
    // refused, so the engine shows no blank page; its failure brings the failure
    // page, which tries again as the server asked.
    bool response_received(WebKitResponsePolicyDecision* decision) noexcept {
        try {
            auto answer = server_answer_of(decision);
            unchecked_.reset();
            if (!answer) return false;
            if (!is_gateway_failure(answer->status, answer->length)) {
                if (is_server_error_of_unknown_length(answer->status, answer->length)) {
                    // Shown as it comes; once loaded, an empty one is taken back.
                    unchecked_ = std::move(answer->page);
                }
                return false;
            }
            refused_ = std::move(answer->page);
            webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
            return true;
        } catch (...) {
            return false;
        }
    }

    bool load_failed(const char* failing_uri, const GError* error) noexcept {
        try {
            if (refused_) {
                // The load that failed is the one whose answer was refused.
                refused_answer refused = std::move(*refused_);
                refused_.reset();
                show(std::move(refused.content), refused.address, refused.server_pause);
                return true;
            }
            if (failing_uri == nullptr || error == nullptr || is_local_page(failing_uri)) {
                return false;
            }
            const engine_load_error engine_error = engine_error_of(error);
            const auto cause = classify_load_error(engine_error, network_available());
            if (cause) {
                show(describe_load_error(*cause, failing_uri), failing_uri);
                return true;
            }
            if (!shows_answer_without_page(engine_error,
                                           committed_.empty() || is_local_page(committed_))) {
                return false;
            }
            show(describe_answer_without_page(answer_for(web_view_, failing_uri), failing_uri),
                 failing_uri);
            return true;
        } catch (...) {
            return false;
        }
    }

    void redirected_away(const char* failing_uri, std::string_view target) noexcept {
        try {
            // Named by its target when the redirect stayed in the page's process:
            // the server that sent it is the application's.
            const std::string from =
                retry_target_after_redirect(failing_uri != nullptr ? failing_uri : "",
                                            failure_ ? target_ : "", committed_, app_url_);
            show(describe_redirect_away(from, target), from);
        } catch (...) {
        }
    }

    void load_failed_with_tls_errors(const char* failing_uri,
                                     GTlsCertificateFlags errors) noexcept {
        try {
            const char* address = failing_uri != nullptr ? failing_uri : "";
            show(describe_certificate_problems(problems_of(errors), address), address);
        } catch (...) {
        }
    }

    void navigation_requested(WebKitNavigationPolicyDecision* decision) noexcept {
        try {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(decision);
            WebKitURIRequest* request =
                action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
            const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
            const char* method =
                request != nullptr ? webkit_uri_request_get_http_method(request) : nullptr;
            requested_get_ =
                uri != nullptr && g_strcmp0(method, "GET") == 0 ? std::string(uri) : std::string();
        } catch (...) {
            requested_get_.clear();
        }
    }

    void load_changed(WebKitLoadEvent event) noexcept {
        try {
            const char* uri = webkit_web_view_get_uri(web_view_);
            const std::string address = uri != nullptr ? uri : "";
            switch (event) {
                case WEBKIT_LOAD_STARTED:
                    // An attempt is under way; its failure schedules the next one.
                    stop_timer();
                    // The engine names a link's load only once it commits: it is the
                    // navigation asked about last. A form's leaves none to load again.
                    pending_ = std::exchange(requested_get_, std::string());
                    break;
                case WEBKIT_LOAD_REDIRECTED:
                    if (!pending_.empty()) pending_ = address;
                    break;
                case WEBKIT_LOAD_COMMITTED:
                    pending_.clear();
                    stop_reload_watch();
                    refused_.reset();
                    committed_ = address;
                    failure_page_committed_ = is_failure_page(address);
                    if (!failure_page_committed_) forget();
                    break;
                case WEBKIT_LOAD_FINISHED:
                    pending_.clear();  // committed, or failed
                    if (failure_page_committed_ && is_failure_page(address)) page_ready();
                    if (unchecked_ && unchecked_->address == address) check_body();
                    if (report_ && is_local_page(address)) start_reports();
                    break;
                default: break;
            }
        } catch (...) {
        }
    }

    void web_process_terminated(WebKitWebProcessTerminationReason reason) noexcept {
        try {
            const recovery answer = crashes_.answer(process_end_of(reason), failure_page_committed_,
                                                    crash_limit::clock::now());
            // A link of the application's under way is what the user asked for
            // last, not the page it was leaving.
            const auto link =
                is_local_page(committed_)
                    ? std::nullopt
                    : application_address(std::exchange(pending_, std::string()), app_url_);
            const std::string page = link.value_or(committed_);
            switch (answer.what) {
                case recovery::action::nothing: break;
                case recovery::action::reload:
                    reloading_ = page;
                    if (link) {
                        webkit_web_view_load_uri(web_view_, page.c_str());
                    } else {
                        webkit_web_view_reload(web_view_);
                    }
                    // The view is empty until the reload commits: a slow server
                    // gets the failure page in the meantime.
                    if (!is_local_page(page)) watch_reload();
                    break;
                case recovery::action::show_failure_page:
                    show(describe_stopped_page(answer.reason, page), page);
                    break;
            }
        } catch (...) {
            webkit_web_view_reload(web_view_);
        }
    }

private:
    static void on_network_monitor_network_changed(GNetworkMonitor*, gboolean available,
                                                   gpointer data) noexcept {
        auto& self = *static_cast<failure_page_controller*>(data);
        if (!available || !self.failure_ || !retries_by_itself(self.failure_->kind)) return;
        try {
            // Back from the start: the next pause after this attempt is the shortest.
            self.attempt_ = 0;
            self.retry();
        } catch (...) {
        }
    }

    static gboolean on_retry_timer(gpointer data) noexcept {
        auto& self = *static_cast<failure_page_controller*>(data);
        self.timer_ = 0;
        try {
            ++self.attempt_;
            self.retry();
        } catch (...) {
        }
        return G_SOURCE_REMOVE;
    }

    static gboolean on_reload_watch(gpointer data) noexcept {
        auto& self = *static_cast<failure_page_controller*>(data);
        self.reload_watch_ = 0;
        try {
            const std::string page = self.reloading_;
            self.show(describe_reloading_page(page), page);
        } catch (...) {
        }
        return G_SOURCE_REMOVE;
    }

    void watch_reload() {
        stop_reload_watch();
        reload_watch_ =
            g_timeout_add(static_cast<guint>(reload_patience.count()), on_reload_watch, this);
    }

    void stop_reload_watch() { remove_source(reload_watch_); }

    bool network_available() const {
        return !monitor_ || g_network_monitor_get_network_available(monitor_.get());
    }

    // The server error of unknown length has loaded: the failure page stands in
    // for it when it came without a byte, as for one that said so.
    void check_body() {
        WebKitWebResource* resource = webkit_web_view_get_main_resource(web_view_);
        if (resource == nullptr) return;
        webkit_web_resource_get_data(resource, nullptr, on_body_read,
                                     new body_check{gobject_ptr<WebKitWebView>::retain(web_view_),
                                                    this, std::move(*unchecked_)});
        unchecked_.reset();
    }

    // The web view it holds keeps the window's state, and with it this
    // controller, until the data has been read.
    struct body_check {
        gobject_ptr<WebKitWebView> web_view;
        failure_page_controller* page;
        refused_answer answer;
    };

    static void on_body_read(GObject* source, GAsyncResult* outcome, gpointer data) noexcept {
        std::unique_ptr<body_check> check(static_cast<body_check*>(data));
        gsize length = 0;
        g_autoptr(GError) failure = nullptr;
        g_autofree guchar* body_bytes = webkit_web_resource_get_data_finish(
            WEBKIT_WEB_RESOURCE(source), outcome, &length, &failure);
        if (failure != nullptr ||
            !is_blank_body({reinterpret_cast<const char*>(body_bytes), length})) {
            return;
        }
        try {
            const char* uri = webkit_web_view_get_uri(check->web_view.get());
            // Still the document it was read for: nothing has replaced it meanwhile.
            if (uri == nullptr || check->answer.address != uri) return;
            check->page->show(std::move(check->answer.content), check->answer.address,
                              check->answer.server_pause);
        } catch (...) {
        }
    }

    // Shows `content` for the document at `failed_address`; `server_pause` is the
    // pause before the next retry that the server asked for.
    void show(failure_content content, std::string_view failed_address,
              std::optional<std::chrono::seconds> server_pause = std::nullopt) {
        stop_reload_watch();
        target_ = retry_target(failed_address, app_url_);
        failure_ = std::move(content);
        server_pause_ = server_pause;
        if (failure_page_committed_) {
            // Already shown: the texts change in place, no new page and no history entry.
            page_ready();
            return;
        }
        stop_timer();
        const bool page_alive =
            webkit_web_view_get_is_web_process_responsive(web_view_) && is_local_page(committed_);
        if (page_alive) {
            // In place of the startup page, which then leaves no history entry.
            replace_in_page(std::string(failure_page_address));
        } else {
            webkit_web_view_load_uri(web_view_, std::string(failure_page_address).c_str());
        }
    }

    // The failure page has loaded (or its failure changed): fill it and plan the next retry.
    void page_ready() {
        if (!failure_) {
            // Reached without a failure to show (through the history, say): it gives
            // way to the application at once.
            target_ = std::string(app_url_.href());
            retry();
            return;
        }
        // The next retry is planned first, so that the page counts down to it.
        const auto pause =
            next_retry_pause(failure_->kind, attempt_, timed_retries_, server_pause_);
        if (pause && timer_ == 0) {
            timer_ = g_timeout_add(static_cast<guint>(pause->count()), on_retry_timer, this);
            retry_at_ = std::chrono::steady_clock::now() + *pause;
        }
        const auto next = timer_ != 0 ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::max(retry_at_ - std::chrono::steady_clock::now(),
                                                     std::chrono::steady_clock::duration::zero()))
                                            .count()
                                      : -1;
        GVariantDict arguments;
        g_variant_dict_init(&arguments, nullptr);
        g_variant_dict_insert(&arguments, "title", "s", failure_->title.c_str());
        g_variant_dict_insert(&arguments, "status", "s", failure_->status.c_str());
        g_variant_dict_insert(&arguments, "host", "s", failure_->host.c_str());
        g_variant_dict_insert(&arguments, "kind", "s",
                              std::string(failure_kind_name(failure_->kind)).c_str());
        g_variant_dict_insert(&arguments, "target", "s", target_.c_str());
        g_variant_dict_insert(&arguments, "attempt", "u", attempt_);
        g_variant_dict_insert(&arguments, "next", "d", static_cast<double>(next));
        g_variant_dict_insert(&arguments, "filled", "u", ++fills_);
        g_variant_dict_insert(&arguments, "open", "s", failure_->browser_address.c_str());
        webkit_web_view_call_async_javascript_function(
            web_view_, fill_script, -1, g_variant_dict_end(&arguments), shell_script_world, nullptr,
            nullptr, report_ ? on_filled : nullptr, report_ ? this : nullptr);
    }

    void retry() {
        stop_timer();
        replace_in_page(target_);
    }

    // Replaces the page in its own document so that it leaves no history entry;
    // a document that cannot run the call is loaded over instead.
    void replace_in_page(const std::string& target) {
        GVariantDict arguments;
        g_variant_dict_init(&arguments, nullptr);
        g_variant_dict_insert(&arguments, "target", "s", target.c_str());
        webkit_web_view_call_async_javascript_function(
            web_view_, replace_script, -1, g_variant_dict_end(&arguments), shell_script_world,
            nullptr, nullptr, on_replaced,
            new replace_job{gobject_ptr<WebKitWebView>::retain(web_view_), target});
    }

    struct replace_job {
        gobject_ptr<WebKitWebView> web_view;
        std::string target;
    };

    static void on_replaced(GObject* source, GAsyncResult* outcome, gpointer data) noexcept {
        std::unique_ptr<replace_job> job(static_cast<replace_job*>(data));
        g_autoptr(GError) failure = nullptr;
        auto value =
            gobject_ptr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), outcome, &failure));
        if (!value) webkit_web_view_load_uri(job->web_view.get(), job->target.c_str());
    }

    static void on_filled(GObject* source, GAsyncResult* outcome, gpointer data) noexcept {
        g_autoptr(GError) failure = nullptr;
        auto value =
            gobject_ptr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), outcome, &failure));
        if (!value) return;
        (void)data;
#ifdef QUOLVEX_DEV_BUILD
        webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(source), report_script, -1,
                                                       nullptr, nullptr, nullptr, nullptr,
                                                       on_reported, nullptr);
#endif
    }

#ifdef QUOLVEX_DEV_BUILD
    static void print_report(GObject* source, GAsyncResult* outcome, const char* prefix) {
        g_autoptr(GError) failure = nullptr;
        auto value =
            gobject_ptr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), outcome, &failure));
        if (!value || !jsc_value_is_string(value.get())) return;
        g_autofree char* text = jsc_value_to_string(value.get());
        std::printf("%s %s\n", prefix, text);
        std::fflush(stdout);
    }

    static void on_reported(GObject* source, GAsyncResult* outcome, gpointer) noexcept {
        print_report(source, outcome, "failure-page");
    }

    static void on_reported_now(GObject* source, GAsyncResult* outcome, gpointer) noexcept {
        print_report(source, outcome, "local-page-now");
    }

    // What a local page shows between fills (the failure page's countdown, an
    // attempt under way, the startup card's word on a silent server), reported
    // twice a second while one shows.
    static gboolean on_report_timer(gpointer data) noexcept {
        auto& self = *static_cast<failure_page_controller*>(data);
        webkit_web_view_call_async_javascript_function(self.web_view_, report_script, -1, nullptr,
                                                       nullptr, nullptr, nullptr, on_reported_now,
                                                       nullptr);
        return G_SOURCE_CONTINUE;
    }
#endif

    void start_reports() {
#ifdef QUOLVEX_DEV_BUILD
        if (report_timer_ == 0) report_timer_ = g_timeout_add(500, on_report_timer, this);
#endif
    }

    void stop_reports() { remove_source(report_timer_); }

    void stop_timer() { remove_source(timer_); }

    // A document other than the failure page has committed: the failure is over.
    void forget() {
        stop_timer();
        stop_reports();
        failure_.reset();
        attempt_ = 0;
    }

    // borrowed
    WebKitWebView* web_view_;
    // owned
    whatwg::url app_url_;
    gobject_ptr<GNetworkMonitor> monitor_;
    gulong monitor_handler_ = 0;
    guint timer_ = 0;
    guint reload_watch_ = 0;  // a reload after a crash that has yet to commit
    std::chrono::steady_clock::time_point retry_at_;
    guint report_timer_ = 0;
    unsigned fills_ = 0;
    std::optional<refused_answer> refused_;
    std::optional<refused_answer> unchecked_;  // a server error whose body is still to come
    std::optional<std::chrono::seconds> server_pause_;
    std::optional<failure_content> failure_;
    std::string target_;
    unsigned attempt_ = 0;
    std::string committed_;
    std::string requested_get_;  // the latest navigation asked about, when a GET
    std::string pending_;        // the top frame's GET under way, not yet committed
    std::string reloading_;      // what the reload after a crash brings back
    bool failure_page_committed_ = false;
    crash_recovery crashes_;
    bool report_ = false;
    bool timed_retries_ = true;
};

void failure_page_deleter::operator()(failure_page_controller* controller) const noexcept {
    delete controller;
}

failure_page_ptr make_failure_page(WebKitWebView* web_view, whatwg::url app_url) {
    return failure_page_ptr(new failure_page_controller(web_view, std::move(app_url)));
}

bool refuse_gateway_failure(failure_page_controller& page,
                            WebKitResponsePolicyDecision* decision) noexcept {
    return page.response_received(decision);
}

bool show_failed_load(failure_page_controller& page, const char* failing_uri,
                      const GError* error) noexcept {
    return page.load_failed(failing_uri, error);
}

void show_redirect_away(failure_page_controller& page, const char* failing_uri,
                        std::string_view target) noexcept {
    page.redirected_away(failing_uri, target);
}

void show_certificate_failure(failure_page_controller& page, const char* failing_uri,
                              GTlsCertificateFlags errors) noexcept {
    page.load_failed_with_tls_errors(failing_uri, errors);
}

void note_navigation_request(failure_page_controller& page,
                             WebKitNavigationPolicyDecision* decision) noexcept {
    page.navigation_requested(decision);
}

void note_load_event(failure_page_controller& page, WebKitLoadEvent event) noexcept {
    page.load_changed(event);
}

void recover_from_process_end(failure_page_controller& page,
                              WebKitWebProcessTerminationReason reason) noexcept {
    page.web_process_terminated(reason);
}

}  // namespace quolvex::gtk
