#include "failure_page.h"

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "default_handler.h"
#include "dev_settings.h"
#include "document_actions.h"
#include "engine_reports.h"
#include "failure_page_reports.h"
#include "gobject_ptr.h"
#include "process_swap.h"
#include "recovery_machine.h"

namespace quolvex::gtk {
namespace {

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
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(decision);
        if (action == nullptr) return false;
        auto asked = navigation_asked_of(decision, activation_for(navigation_, action));
        spending_ = navigation_.spending;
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
        fill_failure_card(web_view_, fill, ++fills_,
                          reports_.on() ? failure_page_reports::on_filled : nullptr);
        return false;
    }

    // The web view it holds keeps the window's state, and with it this
    // controller, until the body has been read.
    bool carry_out(const recovery_action::read_body&) {
        read_document_body(web_view_, [this](std::string address, bool blank) {
            handle(recovery_event::body_read{std::move(address), blank});
        });
        return false;
    }

    bool carry_out(const recovery_action::stop_loading&) {
        webkit_web_view_stop_loading(web_view_);
        return false;
    }

    // A load the client starts by itself: no press made so far is spent on it.
    void start_load(const std::string& address, recovery_action::load_address::how way) {
        navigation_.activation.use_all();
        switch (way) {
            case recovery_action::load_address::how::replace_in_page:
                replace_document(web_view_, address);
                break;
            case recovery_action::load_address::how::load:
                webkit_web_view_load_uri(web_view_, address.c_str());
                break;
            case recovery_action::load_address::how::reload:
                webkit_web_view_reload(web_view_);
                break;
        }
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
