#pragma once

// A window played without an engine: the recovery machine, the navigation
// handler and the press bookkeeping of the shell, driven by a model of the
// engine and of a server whose answers are switched step by step. Each step is
// one thing the world or the user does; after each, the window's promises are
// checked and every one broken is kept as a violation.

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "navigation.h"
#include "recent_navigations.h"
#include "recovery_machine.h"

namespace quolvex::testing {

enum class step : std::uint8_t {
    // How the server answers the application's documents from now on.
    server_up,
    server_refusing,
    server_hanging,          // takes the request and says nothing until switched
    server_unavailable,      // 503 with Retry-After: 3
    server_bad_gateway,      // 502
    server_empty_error,      // 500 of length 0
    server_blank_error,      // 500 of unknown length whose body is blank
    server_elsewhere,        // 302 to another host
    server_no_content,       // 204
    server_attachment,       // a file to save
    server_bad_certificate,  // a certificate the client refuses
    server_restricted_port,  // 302 to the same host on port 1
    // The engine, the network, time.
    crash,
    network_down,
    network_up,
    timer,
    // The user and the application's own script.
    click_link,        // a press on the application's link to /next
    script_navigates,  // the application's script goes to /later with no press
    press_retry,       // «Повторить» on the client's page
    press_open,        // «Открыть в браузере» on the client's page
};

inline constexpr std::size_t step_count = static_cast<std::size_t>(step::press_open) + 1;

std::string_view step_name(step s) noexcept;
std::ostream& operator<<(std::ostream& out, step s);

class simulated_window {
public:
    simulated_window();

    void play(step s);

    const std::vector<std::string>& violations() const noexcept { return violations_; }
    const recovery_machine& machine() const noexcept { return machine_; }
    // The engine's address of the document on view; empty while nothing is.
    const std::string& shown() const noexcept { return shown_; }
    // Everything that decides what later steps do, in one line.
    std::string key() const;
    // The promises whose situation came up in this window (the fault sequence's
    // table, but for drafts, which the recovery machine has no part in).
    const std::set<std::string>& promises_met() const noexcept { return met_; }
    // What happened, step by step, for a failure's message.
    const std::string& trace() const noexcept { return trace_; }

private:
    enum class load_kind { link, replace, load, reload };

    void violation(std::string what);
    void run(const recovery_actions& actions);
    recovery_actions feed(const recovery_input& event);
    // `target` by value: the addresses it is given live in state that the load replaces.
    void navigate(std::string target, bool gesture, load_kind kind);
    void automatic(const std::string& target, bool script, load_kind kind);
    void resolve(const std::string& target, load_kind kind, bool gesture);
    void commit(const std::string& address, load_kind kind);
    void failed(const std::string& address, const recovery_event::load_failed& event);
    void finish();
    void end_of_navigation(const std::string& address);
    void open(std::string_view address);
    void press();
    void check(step s, std::size_t history_before);

    whatwg::url app_url_;
    recovery_machine machine_;
    recovery_machine::clock::time_point now_;
    step mode_ = step::server_up;
    bool network_ = true;
    bool started_ = false;
    bool process_alive_ = true;  // the view holds a live document; a crash empties it

    // The engine: its history, the document on view, a load the server holds.
    std::vector<std::string> history_;
    std::string shown_;
    std::optional<std::string> hanging_;
    load_kind hanging_kind_ = load_kind::link;
    bool hanging_gesture_ = false;
    bool timer_armed_ = false;
    std::chrono::milliseconds timer_delay_{0};
    std::optional<recovery_action::fill_client_page> filled_;

    // The shell's press bookkeeping.
    activation_tracker activation_;
    recent_navigations recent_;
    navigation_handler handler_;
    activation_tracker::press spending_ = 0;

    // For the promises.
    std::vector<std::string> violations_;
    std::set<activation_tracker::press> presses_made_;
    std::set<activation_tracker::press> presses_spent_;
    std::set<std::string> final_answers_;  // addresses that answered with no way to retry them
    std::optional<std::string> user_asked_;
    std::size_t retries_this_step_ = 0;
    bool engine_page_ = false;         // the engine's own error page would show
    bool automatic_load_ = false;      // the load under way is one the client started
    bool server_pause_asked_ = false;  // the latest server error carried Retry-After
    std::string trace_;
    std::set<std::string> met_;
    int depth_ = 0;
};

}  // namespace quolvex::testing
