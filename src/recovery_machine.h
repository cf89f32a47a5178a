#pragma once

// The window's recovery from failed loads, answers that are not the
// application's page, and ends of the page's process: one state machine of
// plain values. The shell reads the engine's reports into the events below,
// hands each to `recovery_machine::handle` and carries out the actions it gets
// back, in order. Nothing here waits or touches the engine, so every sequence of
// events can be played in a unit test.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "failure_recovery.h"
#include "load_failure.h"
#include "whatwg/url.h"
#include "window_shell.h"

namespace quolvex {

namespace recovery_event {

// The engine asks whether the window may navigate to `target`. The engine does
// not say which frame; `by_user` is true only for the navigating frame's own
// gesture on a press not yet spent.
struct navigation_asked {
    std::string target;
    request_method method = request_method::get;
    bool by_user = false;
};

// The server's answer to a GET of the top document, before the engine shows it.
struct response {
    std::string address;
    unsigned status = 200;
    std::optional<std::uint64_t> declared_length;  // none: not said (chunked, or up to the close)
    std::optional<std::chrono::seconds> server_pause;  // Retry-After, already bounded
};

struct load_started {};
struct load_redirected {
    std::string address;
};
struct load_committed {
    std::string address;
};
// A load ended, a failed one too.
struct load_finished {
    std::string address;
};

// A top-frame load that failed, with the reason already classified.
struct load_failed {
    std::string address;
    engine_load_error error = engine_load_error::other;
    // For `not_a_load`: what the server answered, when anything.
    answer_without_page answer = {};
};

struct certificate_refused {
    std::string address;
    certificate_problems problems = 0;
};

// The top-frame guard held a load back because the server sent it to `target`
// (empty when not known), and nothing was handed over.
struct redirected_away {
    std::string address;
    std::string target;
};

// The body of a server error of unknown length has been read.
struct body_read {
    std::string address;
    bool blank = false;
};

struct process_ended {
    process_end how = process_end::crashed;
};

struct network_changed {
    bool available = true;
};

struct timer_fired {};

}  // namespace recovery_event

using recovery_input = std::variant<
    recovery_event::navigation_asked, recovery_event::response, recovery_event::load_started,
    recovery_event::load_redirected, recovery_event::load_committed, recovery_event::load_finished,
    recovery_event::load_failed, recovery_event::certificate_refused,
    recovery_event::redirected_away, recovery_event::body_read, recovery_event::process_ended,
    recovery_event::network_changed, recovery_event::timer_fired>;

namespace recovery_action {

// Puts the client's page in the window: in place of the document on view when
// that is the startup page or the failed document itself (no history entry), or
// as a load of its own, which takes the entry of the load that failed.
struct load_client_page {
    enum class how { replace_shown_page, load };
    how way = how::load;
    friend bool operator==(const load_client_page&, const load_client_page&) = default;
};

// Fills the client's page, which has loaded, with what it says, where its
// button leads and when it tries again by itself (nothing: it waits for a press).
struct fill_client_page {
    failure_content content;
    std::string retry_target;
    unsigned attempt = 0;
    std::optional<std::chrono::milliseconds> next_retry;
    friend bool operator==(const fill_client_page&, const fill_client_page&) = default;
};

// Loads `address` in the window: in the shown page's own document (a retry from
// the client's page, which leaves no history entry), as a new load, or as a
// reload of the shown entry.
struct load_address {
    enum class how { replace_in_page, load, reload };
    std::string address;
    how way = how::replace_in_page;
    friend bool operator==(const load_address&, const load_address&) = default;
};

struct arm_timer {
    std::chrono::milliseconds delay{0};
    friend bool operator==(const arm_timer&, const arm_timer&) = default;
};
struct cancel_timer {
    friend bool operator==(const cancel_timer&, const cancel_timer&) = default;
};

// Hands `address` to the system's browser; only ever for a press.
struct hand_over {
    std::string address;
    friend bool operator==(const hand_over&, const hand_over&) = default;
};

// The navigation or response being decided on is refused.
struct refuse {
    friend bool operator==(const refuse&, const refuse&) = default;
};

// The press that asked for the navigation being decided on is spent on it.
struct spend_press {
    friend bool operator==(const spend_press&, const spend_press&) = default;
};

// Reads the loaded body of the top document and reports `body_read`.
struct read_body {
    friend bool operator==(const read_body&, const read_body&) = default;
};

// Stops the load under way; its failure is not reported as one.
struct stop_loading {
    friend bool operator==(const stop_loading&, const stop_loading&) = default;
};

}  // namespace recovery_action

using recovery_output =
    std::variant<recovery_action::load_client_page, recovery_action::fill_client_page,
                 recovery_action::load_address, recovery_action::arm_timer,
                 recovery_action::cancel_timer, recovery_action::hand_over, recovery_action::refuse,
                 recovery_action::spend_press, recovery_action::read_body,
                 recovery_action::stop_loading>;

using recovery_actions = std::vector<recovery_output>;

// How long an attempt from the client's page may stay unanswered before it
// counts as timed out: a server that takes the request and says nothing would
// otherwise keep the page's button disabled for good.
inline constexpr std::chrono::milliseconds attempt_patience{20000};

// The pause before a client's page that keeps crashing past the crash limit is
// loaded once more.
inline constexpr std::chrono::milliseconds client_page_crash_pause{8000};

class recovery_machine {
public:
    using clock = crash_limit::clock;

    // `timed_retries` off leaves every retry to the user (development builds,
    // for tests that count requests).
    explicit recovery_machine(whatwg::url app_url, bool network_available = true,
                              bool timed_retries = true);

    recovery_actions handle(const recovery_input& event, clock::time_point now);

    // What the window shows, as this machine sees it.
    enum class view { nothing, startup_page, client_page, app_page, other_page };
    view shown() const noexcept { return shown_; }
    // The failure the client's page says or is about to say.
    const std::optional<failure_content>& failure() const noexcept { return failure_; }
    // Where a retry leads: the address that failed, when it is the application's.
    const std::string& retry_target() const noexcept { return target_; }
    // Why the timer is armed; `none` when it is not.
    enum class timer_purpose { none, retry, reload_watch, attempt_watch, client_page_pause };
    timer_purpose timer() const noexcept { return timer_; }

    // The whole state in one line, times relative to the latest event: equal
    // for two machines exactly when every later event gets the same answer
    // from both. For reports, and for tests that explore every sequence.
    std::string describe() const;

private:
    recovery_actions on(const recovery_event::navigation_asked& event);
    recovery_actions on(const recovery_event::response& event);
    recovery_actions on(const recovery_event::load_started& event);
    recovery_actions on(const recovery_event::load_redirected& event);
    recovery_actions on(const recovery_event::load_committed& event);
    recovery_actions on(const recovery_event::load_finished& event);
    recovery_actions on(const recovery_event::load_failed& event);
    recovery_actions on(const recovery_event::certificate_refused& event);
    recovery_actions on(const recovery_event::redirected_away& event);
    recovery_actions on(const recovery_event::body_read& event);
    recovery_actions on(const recovery_event::process_ended& event);
    recovery_actions on(const recovery_event::network_changed& event);
    recovery_actions on(const recovery_event::timer_fired& event);

    struct refused_answer {
        failure_content content;
        std::string address;
        std::optional<std::chrono::seconds> server_pause;
    };

    void show(recovery_actions& out, failure_content content, std::string_view failed_address,
              std::optional<std::chrono::seconds> server_pause = std::nullopt,
              std::string_view asked_address = {});
    void fill(recovery_actions& out);
    void retry(recovery_actions& out);
    void reload_client_page(recovery_actions& out);
    void arm(recovery_actions& out, timer_purpose purpose, std::chrono::milliseconds delay);
    void cancel(recovery_actions& out);
    void forget(recovery_actions& out);
    std::string button_target() const;

    whatwg::url app_url_;
    bool network_available_;
    bool timed_retries_;
    clock::time_point now_{};

    view shown_ = view::nothing;
    std::string committed_;
    bool client_page_ready_ = false;  // committed and finished: it can be filled
    bool client_page_asked_ = false;  // the machine asked for it and it has yet to commit
    bool loading_ = false;
    std::string requested_get_;  // the latest GET asked about, before its load starts
    bool requested_by_user_ = false;
    std::string pending_;            // the top frame's GET under way, not yet committed
    std::string pending_from_user_;  // the same as first asked, when the user asked for it
    std::string pending_origin_;     // the same as first asked, before any redirect
    bool own_load_asked_ = false;    // the next load is one this machine asked for
    bool pending_is_own_ = false;    // the load under way is
    std::string reloading_;          // what the reload after a crash brings back
    std::optional<refused_answer> refused_;
    std::optional<refused_answer> unchecked_;  // a server error whose body is still to come
    std::optional<failure_content> failure_;
    std::optional<std::chrono::seconds> server_pause_;
    std::string target_;
    unsigned attempt_ = 0;
    timer_purpose timer_ = timer_purpose::none;
    clock::time_point timer_due_{};
    crash_recovery crashes_;
};

}  // namespace quolvex
