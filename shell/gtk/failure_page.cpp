#include "failure_page.h"

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "default_handler.h"
#include "dev_settings.h"
#include "engine_reports.h"
#include "failure_page_fill_script.h"
#include "failure_page_reports.h"
#include "gobject_ptr.h"
#include "process_swap.h"
#include "recovery_machine.h"
#include "server_failure.h"
#include "user_script.h"

namespace quolvex::gtk {
namespace {

constexpr const char* replace_script = "location.replace(target); return true;";

bool dev_flag_set(const char* name) {
#ifdef QUOLVEX_DEV_BUILD
    return dev_flag(name);
#else
    (void)name;
    return false;
#endif
}

}  // namespace

class failure_page_controller {
public:
    failure_page_controller(WebKitWebView* web_view, whatwg::url app_url,
                            navigation_policy_state& navigation)
        : web_view_(web_view),
          navigation_(navigation),
          monitor_(gobject_ptr<GNetworkMonitor>::retain(g_network_monitor_get_default())),
          machine_(std::move(app_url), network_available(),
                   !dev_flag_set("QUOLVEX_DEV_NO_TIMED_RETRY")),
          reports_(dev_flag_set("QUOLVEX_DEV_REPORT_FAILURE_PAGE")) {
        // Certificate errors end the load, explicitly; the failure page says why.
        if (WebKitNetworkSession* session = webkit_web_view_get_network_session(web_view)) {
            webkit_network_session_set_tls_errors_policy(session, WEBKIT_TLS_ERRORS_POLICY_FAIL);
        }
        if (monitor_) {
            monitor_handler_ =
                g_signal_connect(monitor_.get(), "network-changed",
                                 G_CALLBACK(on_network_monitor_network_changed), this);
        }
    }

    ~failure_page_controller() {
        if (timer_ != 0) g_source_remove(timer_);
        if (monitor_handler_ != 0) g_signal_handler_disconnect(monitor_.get(), monitor_handler_);
    }

    failure_page_controller(const failure_page_controller&) = delete;
    failure_page_controller& operator=(const failure_page_controller&) = delete;

    // Hands `event` to the machine and carries out its answer; true when the
    // answer refuses what is being decided on.
    bool handle(const recovery_input& event) noexcept {
        try {
            return carry_out(machine_.handle(event, recovery_machine::clock::now()));
        } catch (...) {
            return false;
        }
    }

    bool navigation_asked(WebKitNavigationPolicyDecision* decision) {
        auto asked = navigation_asked_of(decision, navigation_.activation);
        spending_ = navigation_.activation.latest();
        return asked && handle(*asked);
    }

    // A document has committed: the process swap held for the client's page
    // comes back, and development reports follow local pages.
    void committed(const std::string& address) {
        if (std::exchange(swap_held_, false)) swap_processes_across_sites(web_view_, true);
        reports_.page_committed(web_view_, address);
    }

private:
    static void on_network_monitor_network_changed(GNetworkMonitor*, gboolean available,
                                                   gpointer data) noexcept {
        static_cast<failure_page_controller*>(data)->handle(
            recovery_event::network_changed{available != FALSE});
    }

    static gboolean on_timer(gpointer data) noexcept {
        auto& self = *static_cast<failure_page_controller*>(data);
        self.timer_ = 0;
        self.handle(recovery_event::timer_fired{});
        return G_SOURCE_REMOVE;
    }

    bool network_available() const {
        return !monitor_ || g_network_monitor_get_network_available(monitor_.get());
    }

    bool carry_out(const recovery_actions& actions) {
        bool refused = false;
        for (const recovery_output& action : actions) {
            std::visit([&](const auto& each) { refused |= carry_out(each); }, action);
        }
        return refused;
    }

    bool carry_out(const recovery_action::refuse&) { return true; }

    bool carry_out(const recovery_action::spend_press&) {
        navigation_.activation.use(spending_);
        return false;
    }

    bool carry_out(const recovery_action::hand_over& given) {
        launch_default_handler(given.address);
        return false;
    }

    bool carry_out(const recovery_action::arm_timer& armed) {
        if (timer_ != 0) g_source_remove(timer_);
        timer_ = g_timeout_add(static_cast<guint>(armed.delay.count()), on_timer, this);
        return false;
    }

    bool carry_out(const recovery_action::cancel_timer&) {
        if (timer_ != 0) g_source_remove(timer_);
        timer_ = 0;
        return false;
    }

    bool carry_out(const recovery_action::load_client_page& page) {
        // Into a new web process the window shows nothing, not even the window's
        // own page, from the swap until the new process's first frame: a flat
        // frame between the application and the client's page. The client's page
        // loads at once and runs nothing of the application's, so it takes the
        // page's process over; the next navigation swaps again.
        const char* shown = webkit_web_view_get_uri(web_view_);
        if (shown != nullptr && !is_local_page(shown)) {
            swap_processes_across_sites(web_view_, false);
            swap_held_ = true;
        }
        start_load(std::string(failure_page_address),
                   page.way == recovery_action::load_client_page::how::replace_shown_page
                       ? recovery_action::load_address::how::replace_in_page
                       : recovery_action::load_address::how::load);
        return false;
    }

    bool carry_out(const recovery_action::load_address& load) {
        start_load(load.address, load.way);
        return false;
    }

    bool carry_out(const recovery_action::fill_client_page& fill) {
        GVariantDict arguments;
        g_variant_dict_init(&arguments, nullptr);
        g_variant_dict_insert(&arguments, "title", "s", fill.content.title.c_str());
        g_variant_dict_insert(&arguments, "status", "s", fill.content.status.c_str());
        g_variant_dict_insert(&arguments, "host", "s", fill.content.host.c_str());
        g_variant_dict_insert(&arguments, "kind", "s",
                              std::string(failure_kind_name(fill.content.kind)).c_str());
        g_variant_dict_insert(&arguments, "target", "s", fill.retry_target.c_str());
        g_variant_dict_insert(&arguments, "attempt", "u", fill.attempt);
        g_variant_dict_insert(
            &arguments, "next", "d",
            fill.next_retry ? static_cast<double>(fill.next_retry->count()) : -1.0);
        g_variant_dict_insert(&arguments, "filled", "u", ++fills_);
        g_variant_dict_insert(&arguments, "open", "s", fill.content.browser_address.c_str());
        constexpr std::string_view script = embedded::failure_page_fill_script;
        webkit_web_view_call_async_javascript_function(
            web_view_, script.data(), static_cast<gssize>(script.size()),
            g_variant_dict_end(&arguments), shell_script_world, nullptr, nullptr,
            reports_.on() ? failure_page_reports::on_filled : nullptr, nullptr);
        return false;
    }

    bool carry_out(const recovery_action::read_body&) {
        WebKitWebResource* resource = webkit_web_view_get_main_resource(web_view_);
        const char* uri = webkit_web_view_get_uri(web_view_);
        if (resource == nullptr || uri == nullptr) return false;
        webkit_web_resource_get_data(
            resource, nullptr, on_body_read,
            new body_check{gobject_ptr<WebKitWebView>::retain(web_view_), this, uri});
        return false;
    }

    bool carry_out(const recovery_action::stop_loading&) {
        webkit_web_view_stop_loading(web_view_);
        return false;
    }

    // A load the client starts by itself: no press made so far is spent on it.
    // In the page's own document it leaves no history entry; a document that
    // cannot run the call is loaded over instead.
    void start_load(const std::string& address, recovery_action::load_address::how way) {
        navigation_.activation.use_all();
        switch (way) {
            case recovery_action::load_address::how::replace_in_page: {
                GVariantDict arguments;
                g_variant_dict_init(&arguments, nullptr);
                g_variant_dict_insert(&arguments, "target", "s", address.c_str());
                webkit_web_view_call_async_javascript_function(
                    web_view_, replace_script, -1, g_variant_dict_end(&arguments),
                    shell_script_world, nullptr, nullptr, on_replaced,
                    new replace_job{gobject_ptr<WebKitWebView>::retain(web_view_), address});
                break;
            }
            case recovery_action::load_address::how::load:
                webkit_web_view_load_uri(web_view_, address.c_str());
                break;
            case recovery_action::load_address::how::reload:
                webkit_web_view_reload(web_view_);
                break;
        }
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

    // The web view it holds keeps the window's state, and with it this
    // controller, until the data has been read.
    struct body_check {
        gobject_ptr<WebKitWebView> web_view;
        failure_page_controller* page;
        std::string address;
    };

    static void on_body_read(GObject* source, GAsyncResult* outcome, gpointer data) noexcept {
        std::unique_ptr<body_check> check(static_cast<body_check*>(data));
        gsize length = 0;
        g_autoptr(GError) failure = nullptr;
        g_autofree guchar* body_bytes = webkit_web_resource_get_data_finish(
            WEBKIT_WEB_RESOURCE(source), outcome, &length, &failure);
        const bool blank = failure == nullptr &&
                           is_blank_body({reinterpret_cast<const char*>(body_bytes), length});
        check->page->handle(recovery_event::body_read{std::move(check->address), blank});
    }

    // borrowed
    WebKitWebView* web_view_;
    navigation_policy_state& navigation_;
    // owned
    gobject_ptr<GNetworkMonitor> monitor_;
    gulong monitor_handler_ = 0;
    recovery_machine machine_;
    guint timer_ = 0;
    unsigned fills_ = 0;
    bool swap_held_ = false;                  // the process swap is off for the client page's load
    activation_tracker::press spending_ = 0;  // the press of the navigation being decided on
    failure_page_reports reports_;
};

void failure_page_deleter::operator()(failure_page_controller* controller) const noexcept {
    delete controller;
}

failure_page_ptr make_failure_page(WebKitWebView* web_view, whatwg::url app_url,
                                   navigation_policy_state& navigation) {
    return failure_page_ptr(new failure_page_controller(web_view, std::move(app_url), navigation));
}

bool decide_on_navigation(failure_page_controller& page,
                          WebKitNavigationPolicyDecision* decision) noexcept {
    try {
        if (!page.navigation_asked(decision)) return false;
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        return true;
    } catch (...) {
        return false;
    }
}

// A gateway's error or an empty 5xx for the application's document is refused,
// so the engine shows no blank page; its failure brings the failure page.
bool decide_on_response(failure_page_controller& page,
                        WebKitResponsePolicyDecision* decision) noexcept {
    try {
        auto response = top_document_response(decision);
        if (!response || !page.handle(*response)) return false;
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        return true;
    } catch (...) {
        return false;
    }
}

bool tell_failure_page(failure_page_controller& page, const recovery_input& event) noexcept {
    try {
        if (const auto* committed = std::get_if<recovery_event::load_committed>(&event)) {
            page.committed(committed->address);
        }
    } catch (...) {
    }
    return page.handle(event);
}

}  // namespace quolvex::gtk
