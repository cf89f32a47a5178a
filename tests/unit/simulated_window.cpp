/*
 * Plays steps against a recovery_machine, a navigation handler and press tracking, with the
 * engine, server, network and clock modelled in memory, and records a violation when a rule it
 * checks is broken. play() changes the world or starts navigate(), which asks the policies and
 * goes on to resolve(); that answers by the server's mode and ends in commit(), failed() or a held
 * request. Events reach the machine through feed(), whose actions run() carries out at once, so
 * these calls nest. play() closes with check(), and key() condenses the state into a string.
 */
#include "simulated_window.h"

#include <algorithm>
#include <array>
#include <utility>

#include "load_failure.h"

namespace quolvex::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view app_address = "http://app.test/";
constexpr std::string_view next_address = "http://app.test/next";
constexpr std::string_view later_address = "http://app.test/later";
constexpr std::string_view sign_on_address = "http://sso.test/login";
constexpr std::string_view port_one_address = "http://app.test:1/";
constexpr std::string_view startup_address = "quolvex://localhost";

// Indexed by the numeric value of step, so the order here must follow the enumeration. An extra
// name does not compile, but one too few leaves an empty name at the end.
constexpr std::array<std::string_view, step_count> names = {
    "server up",  "server refusing",  "server hanging",     "server 503",
    "server 502", "server empty 500", "server blank 500",   "server elsewhere",
    "server 204", "server file",      "server certificate", "server port 1",
    "crash",      "network down",     "network up",         "timer",
    "click link", "script navigates", "press retry",        "press open",
};

// Failures that can pass by themselves: the only ones a timed retry may follow.
bool can_pass(failure_kind kind) {
    switch (kind) {
        case failure_kind::offline:
        case failure_kind::name_not_found:
        case failure_kind::refused:
        case failure_kind::reset:
        case failure_kind::timed_out:
        case failure_kind::network:
        case failure_kind::certificate:
        case failure_kind::server_error:
        case failure_kind::reloading: return true;
        // A failure kind not listed above counts as one that cannot pass, so a timed retry after
        // it is reported by run() until the kind is added to the list.
        default: return false;
    }
}

whatwg::url parsed(std::string_view text) { return whatwg::parse(text).value(); }

bool is_app(std::string_view address) {
    return application_address(address, parsed(app_address)).has_value();
}

// T is named by the caller, as in has<recovery_action::refuse>. An empty list of actions gives
// false.
template <class T>
bool has(const recovery_actions& actions) {
    return std::any_of(actions.begin(), actions.end(),
                       [](const recovery_output& a) { return std::holds_alternative<T>(a); });
}

}  // namespace

std::string_view step_name(step s) noexcept { return names[static_cast<std::size_t>(s)]; }

std::ostream& operator<<(std::ostream& out, step s) { return out << step_name(s); }

// The machine and the handler are built from app_url_, and members are initialised in the order of
// their declaration, so app_url_ must be declared ahead of both. The clock is the simulation's
// own: it starts 24 hours after the epoch and moves on in play() alone, so no run waits for real
// time.
simulated_window::simulated_window()
    : app_url_(parsed(app_address)),
      machine_(app_url_),
      now_(recovery_machine::clock::time_point{} + 24h),
      handler_(make_navigation_handler(app_url_)) {
    // The window's first address, which the startup page then replaces with the
    // application's at the end of the first step.
    feed(recovery_event::navigation_asked{std::string(startup_address)});
    // The startup page is committed directly, without navigate() or resolve(). started_ is still
    // false here, which leaves the step to the application's address for play().
    feed(recovery_event::load_started{});
    commit(std::string(startup_address), load_kind::load);
    finish();
}

// Violations are collected and the run goes on. Each carries all steps played so far, so the
// sequence that led to it can be repeated.
void simulated_window::violation(std::string what) {
    violations_.push_back(std::move(what) + " [after:" + trace_ +
                          "] [state: " + machine_.describe() + "]");
}

// The returned actions have already been run. Callers look in them for a refusal, but must expect
// that the page, the timer or spending_ may have changed during the call.
recovery_actions simulated_window::feed(const recovery_input& event) {
    recovery_actions actions = machine_.handle(event, now_);
    run(actions);
    return actions;
}

void simulated_window::run(const recovery_actions& actions) {
    // An action can feed the machine again and so come back here. The 41st level of nesting is
    // taken as a loop and cut off; the depth is lowered on both ways out so that later events
    // start from the right count.
    if (++depth_ > 40) {
        violation("the machine's actions do not settle");
        --depth_;
        return;
    }
    // Remembered by its place in the list, because two armings may carry the same delay and only
    // the last one belongs to the machine's present timer.
    const recovery_output* last_arm = nullptr;
    for (const recovery_output& action : actions) {
        if (std::holds_alternative<recovery_action::arm_timer>(action)) last_arm = &action;
    }
    // Read before the loop: running an action can feed the machine further events and change what
    // its timer is for.
    const bool retry_planned =
        machine_.timer() == recovery_machine::timer_purpose::retry && machine_.failure();
    for (const recovery_output& action : actions) {
        if (std::get_if<recovery_action::refuse>(&action)) {
            // Read by the caller from the actions themselves.
        } else if (std::get_if<recovery_action::spend_press>(&action)) {
            // Zero stands for no press at all; any other number must have come from press().
            if (spending_ == 0 || presses_made_.count(spending_) == 0) {
                violation("a press spent that nobody made");
            }
            activation_.use(spending_);
        } else if (const auto* given = std::get_if<recovery_action::hand_over>(&action)) {
            open(given->address);
        } else if (const auto* armed = std::get_if<recovery_action::arm_timer>(&action)) {
            timer_armed_ = true;
            timer_delay_ = armed->delay;
            // The batch's last arming is what the machine's timer is for now.
            if (&action == last_arm && retry_planned) {
                if (!can_pass(machine_.failure()->kind)) {
                    violation("a timed retry for a failure that cannot pass by itself");
                }
                const bool server_asked =
                    server_pause_asked_ && machine_.failure()->kind == failure_kind::server_error;
                // The 3 s are the pause that the 503 answer in resolve() asks for. The 502 and the
                // two 500 answers clear the flag, and their retries are held to the list below
                // alone.
                if (server_asked && armed->delay != 3s) {
                    violation("the retry does not follow Retry-After");
                }
                static constexpr std::array backoff = {0ms, 2000ms, 4000ms, 8000ms, 3000ms};
                if (std::find(backoff.begin(), backoff.end(), armed->delay) == backoff.end()) {
                    violation("a retry pause off the backoff");
                }
            }
        } else if (std::get_if<recovery_action::cancel_timer>(&action)) {
            timer_armed_ = false;
        } else if (const auto* fill = std::get_if<recovery_action::fill_client_page>(&action)) {
            // Filling needs the client's page to be committed already, since commit() clears
            // filled_ and an earlier filling would be lost.
            if (!process_alive_ || shown_ != failure_page_address) {
                violation("the client's page filled while it is not shown");
            }
            filled_ = *fill;
        } else if (const auto* page = std::get_if<recovery_action::load_client_page>(&action)) {
            const bool in_place =
                page->way == recovery_action::load_client_page::how::replace_shown_page;
            if (in_place && (!process_alive_ || shown_.empty())) {
                violation("a document is replaced while none is shown");
            }
            // In place, the client's page takes over the current history entry; otherwise it is
            // loaded as an entry of its own.
            automatic(std::string(failure_page_address), in_place,
                      in_place ? load_kind::replace : load_kind::load);
        } else if (const auto* load = std::get_if<recovery_action::load_address>(&action)) {
            using how = recovery_action::load_address::how;
            if (load->way == how::replace_in_page) {
                // This way of loading is what counts as a retry; play() reports a retry step that
                // causes more than one.
                ++retries_this_step_;
                automatic(load->address, true, load_kind::replace);
            } else {
                automatic(load->address, false,
                          load->way == how::reload ? load_kind::reload : load_kind::load);
            }
        } else if (std::get_if<recovery_action::read_body>(&action)) {
            // The answer is fed back at once, inside the handling of the event that asked for it.
            // The second value is true just when the server is sending its blank error page.
            feed(recovery_event::body_read{shown_, mode_ == step::server_blank_error});
        } else if (std::get_if<recovery_action::stop_loading>(&action)) {
            if (!hanging_) violation("stopped with nothing to stop");
            // The held request is dropped without a load_failed event, unlike one that navigate()
            // displaces.
            hanging_.reset();
        }
    }
    --depth_;
}

// A load the client starts itself spends every press first. A script run in the
// page carries the engine's user-gesture flag, as the shell's own scripts do;
// without a live document it cannot run and the address is loaded instead.
void simulated_window::automatic(const std::string& target, bool script, load_kind kind) {
    activation_.use_all();
    if (script && !process_alive_) {
        script = false;
        kind = load_kind::load;
    }
    // Only a retry is held to the answers that do not pass: the reload after a
    // crash brings back the page on view once.
    const bool outer = std::exchange(automatic_load_, kind == load_kind::replace);
    navigate(target, script, kind);
    // Put back, not cleared: navigate() can reach automatic() again through the machine's actions,
    // and the outer load must keep its own flag when the inner one returns.
    automatic_load_ = outer;
}

void simulated_window::press() {
    activation_.note_press(now_);
    presses_made_.insert(activation_.latest());
    // The press comes before the engine sees the click; the engine runs the
    // page's handler with its gesture.
}

// Nothing is opened here; the call checks that the press behind it exists and has not been used
// up. press_retry enters its press in presses_spent_ beforehand, so a hand-over on that same press
// fails the insertion and is reported.
void simulated_window::open(std::string_view address) {
    if (spending_ == 0 || presses_made_.count(spending_) == 0) {
        violation("handed over with no press: " + std::string(address));
    } else if (!presses_spent_.insert(spending_).second) {
        violation("one press handed over twice, or handed over after its retry: " +
                  std::string(address));
    }
    activation_.use(spending_);
    // The address has left the window, so check() must no longer expect a retry to lead back to
    // it.
    user_asked_.reset();
}

void simulated_window::navigate(std::string target, bool gesture, load_kind kind) {
    // A new load takes the place of one the server holds.
    if (hanging_) {
        // hanging_ is emptied before the failure is fed. The machine's actions may navigate again
        // from inside that call, and the same request would otherwise be cancelled twice.
        const std::string held = *std::exchange(hanging_, std::nullopt);
        feed(recovery_event::load_failed{held, engine_load_error::cancelled});
        finish();
    }
    // Another address's load takes the place of what the user asked for.
    if (user_asked_ && target != *user_asked_ && !is_local_page(target)) user_asked_.reset();
    // run() and open() charge whatever spending_ holds, so it has to be set before the machine or
    // the handler is asked.
    spending_ = activation_.latest();
    const bool by_user = activation_.state_for_gesture(gesture, now_) == user_activation::present;
    // The machine is asked before the handler, and a refusal from it ends the navigation here: no
    // load is started and nothing is remembered.
    if (has<recovery_action::refuse>(
            feed(recovery_event::navigation_asked{target, request_method::get, by_user}))) {
        return;
    }
    // Taken afresh, because the feed above may have run a nested navigation that left another
    // value in spending_.
    spending_ = activation_.latest();
    const navigation_description how{target, frame_kind::either,
                                     by_user ? user_activation::present : user_activation::absent,
                                     request_method::get};
    if (!handler_(how, [this](std::string_view uri) { open(uri); })) return;
    // Remembered once both policies have agreed, so that the question put again for the top frame
    // can be charged to the press of this navigation and not to a later one.
    recent_.remember(target, {spending_, request_method::get, false});
    if (!is_local_page(target)) {
        const auto parsed_target = whatwg::parse(target);
        if (!parsed_target || !is_internal_navigation(*parsed_target, app_url_)) {
            // The top-frame guard holds another host back; asked again as the top
            // frame's, it is handed over for a press and otherwise stays.
            const remembered_navigation asked = recent_.recall(target);
            spending_ = asked.press;
            const navigation_description main{target, frame_kind::main,
                                              activation_.state(asked.press, now_), asked.method};
            handler_(main, [this](std::string_view uri) { open(uri); });
            return;
        }
    }
    feed(recovery_event::load_started{});
    resolve(target, kind, gesture);
}

// Plays the engine and the server for a load that was let through. Local pages come first because
// they need no network, then the network, and last the server's mode. The final answers hold the
// addresses whose latest answer an automatic retry cannot improve.
void simulated_window::resolve(const std::string& target, load_kind kind, bool gesture) {
    if (is_local_page(target)) {
        commit(target, kind);
        finish();
        // The startup page's own script goes on to the application.
        if (started_ && target == startup_address && shown_ == startup_address) {
            navigate(std::string(app_address), false, load_kind::replace);
        }
        return;
    }
    if (!network_) {
        // An unreachable network is now the latest outcome, so an earlier final answer no longer
        // forbids an automatic retry.
        final_answers_.erase(target);
        failed(target, {target, engine_load_error::unreachable});
        return;
    }
    // After a 204, for example, the address is in the set, and a timed retry that asks for it
    // again is reported. click_link and press_retry empty the set first, since a press justifies
    // asking again.
    if (automatic_load_ && final_answers_.count(target) != 0) {
        violation("asked again with no press after an answer that does not pass: " + target);
    }
    // The latest answer is the one that counts.
    final_answers_.erase(target);
    // Gives false when the machine or the handler stops the redirect, in which case the caller
    // still has to end the navigation of the first address.
    const auto redirect = [&](const std::string& to) {
        // The redirect is a navigation of its own to the policy, with the gesture
        // of the load it continues.
        spending_ = activation_.latest();
        const bool by_user =
            activation_.state_for_gesture(gesture, now_) == user_activation::present;
        if (has<recovery_action::refuse>(
                feed(recovery_event::navigation_asked{to, request_method::get, by_user}))) {
            return false;
        }
        const navigation_description how{
            to, frame_kind::either, by_user ? user_activation::present : user_activation::absent,
            request_method::get};
        if (!handler_(how, [this](std::string_view uri) { open(uri); })) return false;
        recent_.remember(to, {spending_, request_method::get, true});
        feed(recovery_event::load_redirected{to});
        return true;
    };
    switch (mode_) {
        case step::server_hanging:
            // Nothing is committed or finished while the server is silent. Target, kind and
            // gesture are kept so that play() can call resolve() with the same values once the
            // server's mode changes.
            if (shown_ == startup_address) met_.insert("silent-card");
            hanging_ = target;
            hanging_kind_ = kind;
            hanging_gesture_ = gesture;
            return;
        case step::server_up:
            feed(recovery_event::response{target, 200, 100, std::nullopt});
            commit(target, kind);
            finish();
            return;
        case step::server_refusing: failed(target, {target, engine_load_error::refused}); return;
        case step::server_unavailable:
        case step::server_bad_gateway:
        case step::server_empty_error: {
            // Three answers share this path: 503 with 120 bytes and a pause of 3 s, 502 with 120
            // bytes and no pause, and 500 with a length of 0.
            const unsigned status = mode_ == step::server_unavailable   ? 503
                                    : mode_ == step::server_bad_gateway ? 502
                                                                        : 500;
            const std::optional<std::uint64_t> length = mode_ == step::server_empty_error ? 0 : 120;
            const auto pause = mode_ == step::server_unavailable
                                   ? std::optional<std::chrono::seconds>(3s)
                                   : std::nullopt;
            server_pause_asked_ = pause.has_value();
            // The machine has to refuse the answer at its headers. The engine then reports a load
            // that came to nothing, which failed() passes on; an accepted answer would be
            // committed as a page, and that is the violation.
            if (!has<recovery_action::refuse>(
                    feed(recovery_event::response{target, status, length, pause}))) {
                violation("a gateway's error is shown as the application's page");
                commit(target, kind);
                finish();
                return;
            }
            failed(target, {target, engine_load_error::not_a_load});
            return;
        }
        case step::server_blank_error:
            server_pause_asked_ = false;
            // No length is given, so the headers do not show that the body is blank. The page is
            // committed, and the blankness comes out when the machine asks for read_body.
            feed(recovery_event::response{target, 500, std::nullopt, std::nullopt});
            commit(target, kind);
            finish();
            return;
        case step::server_elsewhere: {
            // Entered before the redirect is tried, so it counts as a final answer even if the
            // policies stop the redirect.
            final_answers_.insert(target);
            const std::string to(sign_on_address);
            if (!redirect(to)) {
                end_of_navigation(target);
                finish();
                return;
            }
            // Held back by the top-frame guard, named by the redirect's target.
            const remembered_navigation asked = recent_.recall(to);
            spending_ = asked.press;
            bool handed = false;
            const navigation_description main{to, frame_kind::main,
                                              activation_.state(asked.press, now_), asked.method};
            // Asked as the main frame's navigation, the handler either calls the opener, which
            // spends the press, or does not, and then the machine is told that the application
            // redirected away.
            handler_(main, [&](std::string_view uri) {
                handed = true;
                open(uri);
            });
            if (!handed) {
                if (automatic_load_ || !gesture) met_.insert("elsewhere-unpressed");
                feed(recovery_event::redirected_away{to, to});
            }
            end_of_navigation(target);
            finish();
            return;
        }
        case step::server_no_content:
            final_answers_.insert(target);
            feed(recovery_event::response{target, 204, 0, std::nullopt});
            failed(target, {target, engine_load_error::not_a_load, {204, "", false, true}});
            return;
        case step::server_attachment:
            final_answers_.insert(target);
            feed(recovery_event::response{target, 200, 100, std::nullopt});
            failed(target, {target, engine_load_error::not_a_load, {200, "text/html", true, true}});
            return;
        case step::server_bad_certificate: {
            // The address is not added to the final answers: a certificate failure is among those
            // that can pass, so a timed retry may follow it.
            met_.insert("certificate");
            if (!has<recovery_action::refuse>(
                    feed(recovery_event::certificate_refused{target, 1}))) {
                engine_page_ = true;
            }
            end_of_navigation(target);
            finish();
            return;
        }
        case step::server_restricted_port: {
            final_answers_.insert(target);
            const std::string to(port_one_address);
            if (!redirect(to)) {
                end_of_navigation(target);
                finish();
                return;
            }
            // The failure names the redirect's target, while the address that must not be asked
            // again without a press is the one that redirected.
            failed(to, {to, engine_load_error::restricted_port});
            return;
        }
        default: return;
    }
}

// The event is fed before the engine's own reaction is worked out, so the machine may already have
// another page in the window. A 204 over a page of the application leaves that page standing; a
// refused connection that the machine does not handle sets engine_page_, which check() reports.
void simulated_window::failed(const std::string& address,
                              const recovery_event::load_failed& event) {
    if (process_alive_ && is_app(shown_) && shown_ != app_address) met_.insert("failure-off-root");
    const bool refused = has<recovery_action::refuse>(feed(event));
    // Unhandled, the engine puts its own error page in the window, except for
    // an answer without a page over a page of the application, which stays.
    const bool stays =
        event.error == engine_load_error::not_a_load && is_app(shown_) && process_alive_;
    if (!refused && !stays && event.error != engine_load_error::cancelled) engine_page_ = true;
    end_of_navigation(address);
    finish();
}

void simulated_window::end_of_navigation(const std::string& address) {
    end_navigation(recent_, activation_, address);
}

// Links and plain loads add a history entry, a replacement overwrites the last one and a reload
// leaves the list alone. With only the startup page in the list, replacing it by the application
// keeps the length at 1. An empty list gets its first entry in each case, so back() is valid.
void simulated_window::commit(const std::string& address, load_kind kind) {
    switch (kind) {
        case load_kind::link:
        case load_kind::load: history_.push_back(address); break;
        case load_kind::replace:
            if (history_.empty()) history_.push_back(address);
            history_.back() = address;
            break;
        case load_kind::reload:
            if (history_.empty()) history_.push_back(address);
            break;
    }
    shown_ = address;
    process_alive_ = true;
    engine_page_ = false;
    filled_.reset();
    end_of_navigation(address);
    // Fed last, when the new document is fully in place: the machine may answer by filling the
    // client's page, and run() checks that against shown_ and process_alive_.
    feed(recovery_event::load_committed{address});
}

// Names the page on view, not the address asked for, so after a load that committed nothing it
// reports the page that stayed.
void simulated_window::finish() { feed(recovery_event::load_finished{shown_}); }

void simulated_window::play(step s) {
    trace_.append(" ").append(step_name(s)).append(";");
    const std::size_t history_before = history_.size();
    retries_this_step_ = 0;
    // Decided before the step runs, because firing the timer or feeding an event can change what
    // the machine's timer is for.
    const bool retry_step =
        s == step::press_retry || s == step::network_up ||
        (s == step::timer && machine_.timer() == recovery_machine::timer_purpose::retry);
    now_ += 1s;
    switch (s) {
        case step::crash: {
            if (!process_alive_) break;
            met_.insert("crash");
            process_alive_ = false;
            // A request held by the server ends with the process, and no load_failed is fed for
            // it; process_ended is the one event the machine gets.
            hanging_.reset();
            filled_.reset();
            feed(recovery_event::process_ended{process_end::crashed});
            break;
        }
        case step::network_down:
            network_ = false;
            feed(recovery_event::network_changed{false});
            break;
        case step::network_up:
            network_ = true;
            feed(recovery_event::network_changed{true});
            break;
        case step::timer:
            if (timer_armed_) {
                // Disarmed before the event is fed, since the machine may arm a new timer in reply
                // and clearing the flag afterwards would lose it. With a delay of 2 s the clock
                // moves 3 s in this step, 1 s of it from the step itself.
                timer_armed_ = false;
                now_ += timer_delay_;
                feed(recovery_event::timer_fired{});
            }
            break;
        case step::click_link:
            if (process_alive_ && is_app(shown_) && !engine_page_) {
                press();
                final_answers_.clear();
                user_asked_ = std::string(next_address);
                navigate(std::string(next_address), true, load_kind::link);
            }
            break;
        case step::script_navigates:
            if (process_alive_ && is_app(shown_) && !engine_page_) {
                // A script's navigation is not the user's wish, so an address asked for earlier is
                // dropped and check() stops insisting on it.
                user_asked_.reset();
                navigate(std::string(later_address), false, load_kind::link);
            }
            break;
        case step::press_retry:
            if (process_alive_ && filled_ && !hanging_) {
                press();
                met_.insert("retry-press");
                // A retry's press is spent on the retry: it hands nothing over.
                presses_spent_.insert(activation_.latest());
                final_answers_.clear();
                // Loaded as a replacement, because a retry that lengthened the history would be
                // reported at the end of the step.
                navigate(filled_->retry_target, true, load_kind::replace);
            }
            break;
        case step::press_open:
            if (process_alive_ && filled_ && !filled_->content.browser_address.empty()) {
                press();
                navigate(filled_->content.browser_address, true, load_kind::link);
            }
            break;
        default: {
            // The new mode is stored before the held request is resolved, since resolve() answers
            // by mode_. A server that goes from hanging to up thus commits the held address now.
            const step before = std::exchange(mode_, s);
            // A held request is answered as the server now answers.
            if (before == step::server_hanging && s != step::server_hanging && hanging_) {
                const std::string target = *std::exchange(hanging_, std::nullopt);
                resolve(target, hanging_kind_, hanging_gesture_);
            }
            break;
        }
    }
    // The first step takes effect before the application is asked for, so its first load already
    // meets, say, a refusing server. A crash as the first step leaves no live page to go on from,
    // and no load is started.
    if (!started_) {
        started_ = true;
        if (process_alive_ && shown_ == startup_address) {
            navigate(std::string(app_address), false, load_kind::replace);
        }
    }
    if (retry_step && retries_this_step_ > 1) violation("one step retried more than once");
    if (retry_step && history_.size() > history_before) {
        violation("a retry added a history entry");
    }
    check(s, history_before);
}

void simulated_window::check(step, std::size_t) {
    using view = recovery_machine::view;
    using timer = recovery_machine::timer_purpose;
    if (engine_page_) violation("the engine's own error page shows");
    if (!shown_.empty() && !is_local_page(shown_) && !is_app(shown_)) {
        violation("another host shows: " + shown_);
    }
    // A request that the server holds must have the machine's attempt watch running, or the window
    // could wait on it without end.
    const bool attempt_bounded = !hanging_ || machine_.timer() == timer::attempt_watch;
    if (!process_alive_) {
        // Empty for a bounded while: the page's reload, or the client's page, is coming.
        if (machine_.timer() == timer::none && !hanging_) {
            violation("an empty view with nothing on its way");
        }
    } else if (shown_ == failure_page_address) {
        if (!filled_ || !machine_.failure()) {
            violation("the client's page with nothing to say");
        } else if (filled_->retry_target.empty() || !is_app(filled_->retry_target)) {
            violation("the client's page has no way back to the application");
        }
        if (!attempt_bounded) violation("an attempt from the client's page with no bound");
    } else if (shown_ == startup_address) {
        // Once started, the startup page may remain only while a request is held or when the
        // machine already counts the client's page as shown.
        if (!hanging_ && started_ && machine_.shown() != view::client_page) {
            violation("the startup page with nothing under way");
        }
    }
    // When the client's page reports a failure, its retry has to lead to the address the user
    // clicked, not to some other page. A stopped load is exempt.
    if (process_alive_ && shown_ == failure_page_address && machine_.failure() && user_asked_ &&
        machine_.retry_target() != *user_asked_ &&
        machine_.failure()->kind != failure_kind::stopped) {
        violation("the address the user asked for is lost: " + machine_.retry_target());
    }
}

// Steps and violations are left out, so two runs that reach the same state by different ways can
// give the same key. A new member that affects later behaviour has to be added here, or states
// that differ in it look alike.
std::string simulated_window::key() const {
    std::string out = machine_.describe();
    out.append("#mode=").append(step_name(mode_));
    out.append(network_ ? "#net" : "#nonet");
    out.append(started_ ? "#started" : "");
    out.append(process_alive_ ? "#alive" : "#dead");
    out.append("#shown=").append(shown_);
    out.append("#hanging=").append(hanging_.value_or("-"));
    out.append("#timer=").append(timer_armed_ ? std::to_string(timer_delay_.count()) : "-");
    out.append(filled_ ? "#filled=" + filled_->retry_target : "#unfilled");
    out.append("#history=").append(std::to_string(history_.size()));
    for (const std::string& address : final_answers_) out.append("#final=").append(address);
    out.append("#asked=").append(user_asked_.value_or("-"));
    out.append(engine_page_ ? "#engine" : "");
    // Which remembered navigations may still spend a press.
    for (std::string_view address :
         {app_address, next_address, later_address, sign_on_address, port_one_address}) {
        const auto press = recent_.recall(address).press;
        // The clock's reading is not added; what counts is whether the press remembered for each
        // address is still present at this moment.
        out.append(activation_.state(press, now_) == user_activation::present ? "#p" : "#-");
    }
    return out;
}

}  // namespace quolvex::testing
