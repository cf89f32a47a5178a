#include "recovery_machine.h"

#include <algorithm>
#include <utility>

#include "navigation.h"
#include "server_failure.h"

namespace quolvex {
recovery_machine::recovery_machine(whatwg::url app_url, bool network_available, bool timed_retries)
    : app_url_(std::move(app_url)),
      network_available_(network_available),
      timed_retries_(timed_retries) {}

recovery_actions recovery_machine::handle(const recovery_input& event, clock::time_point now) {
    now_ = now;
    return std::visit([this](const auto& each) { return on(each); }, event);
}

namespace {

recovery_machine::view view_of(std::string_view address, const whatwg::url& app_url) {
    using view = recovery_machine::view;
    if (is_failure_page(address)) return view::client_page;
    if (is_local_page(address)) return view::startup_page;
    if (application_address(address, app_url)) return view::app_page;
    return view::other_page;
}

}  // namespace

// The engine does not say which frame asks; the client's page has no frames,
// so while it shows, a navigation with the user's own press is one of its two
// buttons.
recovery_actions recovery_machine::on(const recovery_event::navigation_asked& event) {
    recovery_actions out;
    requested_get_ = event.method == request_method::get ? event.target : std::string();
    requested_by_user_ = event.by_user;
    if (shown_ == view::startup_page || shown_ == view::client_page) {
        // A load from a page of the client's own (it has no frames) to a port the
        // engine never connects to would end without a word, and leave the page
        // waiting for good.
        const auto target = whatwg::parse(event.target);
        if (target && is_web_scheme(target->scheme()) && is_bad_port(target->port())) {
            requested_get_.clear();
            if (event.by_user) out.emplace_back(recovery_action::spend_press{});
            out.emplace_back(recovery_action::refuse{});
            // A redirect of the load under way is retried from where that load set out.
            show(out, describe_restricted_port(event.target), event.target, std::nullopt,
                 loading_ ? pending_origin_ : std::string());
            return out;
        }
    }
    if (shown_ != view::client_page || !client_page_ready_ || !failure_ || !event.by_user) {
        return out;
    }
    if (!failure_->browser_address.empty() && event.target == failure_->browser_address) {
        // «Открыть в браузере»: the window stays; one hand-over for the press.
        requested_get_.clear();
        out.emplace_back(recovery_action::spend_press{});
        out.emplace_back(recovery_action::hand_over{event.target});
        out.emplace_back(recovery_action::refuse{});
        return out;
    }
    if (event.target == button_target()) {
        // «Повторить»: the press is spent on this attempt and on nothing after it.
        out.emplace_back(recovery_action::spend_press{});
        if (timer_ == timer_purpose::retry) cancel(out);
    }
    return out;
}

// A gateway's error or an empty 5xx for the top document is refused, so the
// engine shows no blank page; its failure then brings the client's page.
recovery_actions recovery_machine::on(const recovery_event::response& event) {
    recovery_actions out;
    unchecked_.reset();
    if (event.status < 500 || event.status > 599) return out;
    refused_answer answer{describe_server_error(event.status, event.address), event.address,
                          event.server_pause};
    if (is_gateway_failure(event.status, event.declared_length)) {
        refused_ = std::move(answer);
        out.emplace_back(recovery_action::refuse{});
    } else if (is_server_error_of_unknown_length(event.status, event.declared_length)) {
        // Shown as it comes; once loaded, an empty one is taken back.
        unchecked_ = std::move(answer);
    }
    return out;
}

recovery_actions recovery_machine::on(const recovery_event::load_started&) {
    recovery_actions out;
    loading_ = true;
    // The engine names a link's load only once it commits: it is the navigation
    // asked about last. A form's leaves none to load again.
    pending_ = std::exchange(requested_get_, std::string());
    pending_from_user_ = std::exchange(requested_by_user_, false) ? pending_ : std::string();
    pending_origin_ = pending_;
    pending_is_own_ = std::exchange(own_load_asked_, false);
    if (shown_ == view::client_page) {
        // An attempt from the client's page: its failure plans the next one, and
        // a server that never answers it ends it.
        arm(out, timer_purpose::attempt_watch, attempt_patience);
    } else if (timer_ == timer_purpose::retry) {
        cancel(out);
    }
    return out;
}

recovery_actions recovery_machine::on(const recovery_event::load_redirected& event) {
    if (!pending_.empty()) pending_ = event.address;
    return {};
}

recovery_actions recovery_machine::on(const recovery_event::load_committed& event) {
    recovery_actions out;
    pending_.clear();
    pending_from_user_.clear();
    pending_origin_.clear();
    refused_.reset();
    committed_ = event.address;
    shown_ = view_of(event.address, app_url_);
    client_page_asked_ = false;
    client_page_ready_ = false;
    if (timer_ == timer_purpose::reload_watch || timer_ == timer_purpose::attempt_watch ||
        timer_ == timer_purpose::client_page_pause) {
        cancel(out);
    }
    if (shown_ != view::client_page) forget(out);
    return out;
}

recovery_actions recovery_machine::on(const recovery_event::load_finished& event) {
    recovery_actions out;
    loading_ = false;
    pending_.clear();  // committed, or failed
    pending_from_user_.clear();
    if (shown_ == view::client_page && event.address == committed_ && !client_page_ready_) {
        client_page_ready_ = true;
        fill(out);
    }
    if (shown_ == view::startup_page && event.address == committed_ && !failure_ &&
        !client_page_asked_ && is_bad_port(app_url_.port())) {
        // The startup page's own step to the application would end without a
        // word: the engine drops a load to such a port before asking about it.
        const std::string app(app_url_.href());
        show(out, describe_restricted_port(app), app);
    }
    if (unchecked_ && unchecked_->address == event.address && event.address == committed_) {
        out.emplace_back(recovery_action::read_body{});
    }
    return out;
}

recovery_actions recovery_machine::on(const recovery_event::load_failed& event) {
    recovery_actions out;
    if (refused_) {
        // The load that failed is the one whose answer was refused.
        refused_answer refused = std::move(*refused_);
        refused_.reset();
        show(out, std::move(refused.content), refused.address, refused.server_pause);
        out.emplace_back(recovery_action::refuse{});
        return out;
    }
    if (event.address.empty() || is_local_page(event.address)) return out;
    if (event.error == engine_load_error::restricted_port) {
        // Asked again, the refused port would be refused again: a retry asks for
        // the address the load set out for.
        show(out, describe_restricted_port(event.address), event.address, std::nullopt,
             pending_origin_);
    } else if (const auto cause = classify_load_error(event.error, network_available_)) {
        show(out, describe_load_error(*cause, event.address), event.address);
    } else if (shows_answer_without_page(event.error,
                                         shown_ != view::app_page && shown_ != view::other_page)) {
        show(out, describe_answer_without_page(event.answer, event.address), event.address);
    } else {
        return out;
    }
    out.emplace_back(recovery_action::refuse{});
    return out;
}

recovery_actions recovery_machine::on(const recovery_event::certificate_refused& event) {
    recovery_actions out;
    show(out, describe_certificate_problems(event.problems, event.address), event.address);
    out.emplace_back(recovery_action::refuse{});
    return out;
}

recovery_actions recovery_machine::on(const recovery_event::redirected_away& event) {
    recovery_actions out;
    // Named by its target when the redirect stayed in the page's process: the
    // server that sent it is the application's, and the address it was asked
    // for is the one the user asked for, the one being retried, or else the
    // page shown.
    const std::string& retrying = !pending_from_user_.empty() ? pending_from_user_
                                  : pending_is_own_           ? pending_origin_
                                  : failure_                  ? target_
                                                              : pending_from_user_;
    const std::string from =
        retry_target_after_redirect(event.address, retrying, committed_, app_url_);
    show(out, describe_redirect_away(from, event.target), from);
    return out;
}

recovery_actions recovery_machine::on(const recovery_event::body_read& event) {
    recovery_actions out;
    if (!unchecked_ || unchecked_->address != event.address) return out;
    refused_answer answer = std::move(*unchecked_);
    unchecked_.reset();
    // Still the document it was read for: nothing has replaced it meanwhile.
    if (event.blank && committed_ == event.address) {
        show(out, std::move(answer.content), answer.address, answer.server_pause);
    }
    return out;
}

recovery_actions recovery_machine::on(const recovery_event::process_ended& event) {
    recovery_actions out;
    const bool client_page = shown_ == view::client_page;
    const recovery answer = crashes_.answer(event.how, client_page, now_);
    if (event.how == process_end::asked_by_client) return out;
    // A link of the application's under way is what the user asked for last,
    // not the page it was leaving.
    const auto link = shown_ == view::app_page || shown_ == view::other_page
                          ? application_address(pending_, app_url_)
                          : std::nullopt;
    std::string page = link.value_or(committed_);
    if (page.empty()) page = std::string(app_url_.href());
    // The page is gone with its process: the view has nothing to show.
    shown_ = view::nothing;
    client_page_ready_ = false;
    client_page_asked_ = false;
    loading_ = false;
    pending_.clear();
    pending_from_user_.clear();
    pending_origin_.clear();
    requested_get_.clear();
    requested_by_user_ = false;
    refused_.reset();
    unchecked_.reset();
    cancel(out);
    switch (answer.what) {
        case recovery::action::nothing:
            // The client's page itself keeps crashing: it comes back after a
            // pause, so the window is never left empty for good.
            arm(out, timer_purpose::client_page_pause, client_page_crash_pause);
            break;
        case recovery::action::reload:
            reloading_ = page;
            if (client_page) {
                reload_client_page(out);
                break;
            }
            own_load_asked_ = true;
            out.emplace_back(recovery_action::load_address{
                page, link || committed_.empty() ? recovery_action::load_address::how::load
                                                 : recovery_action::load_address::how::reload});
            // The view is empty until the reload commits: a slow server gets the
            // client's page in the meantime.
            if (!is_local_page(page)) arm(out, timer_purpose::reload_watch, reload_patience);
            break;
        case recovery::action::show_failure_page:
            show(out, describe_stopped_page(answer.reason, page), page);
            break;
    }
    return out;
}

recovery_actions recovery_machine::on(const recovery_event::network_changed& event) {
    recovery_actions out;
    network_available_ = event.available;
    if (!event.available || !failure_ || !retries_by_itself(failure_->kind) ||
        shown_ != view::client_page || !client_page_ready_ || loading_) {
        return out;
    }
    // Back from the start: the next pause after this attempt is the shortest.
    attempt_ = 0;
    retry(out);
    return out;
}

recovery_actions recovery_machine::on(const recovery_event::timer_fired&) {
    recovery_actions out;
    const timer_purpose purpose = std::exchange(timer_, timer_purpose::none);
    switch (purpose) {
        case timer_purpose::none: break;
        case timer_purpose::retry:
            if (shown_ != view::client_page || loading_) break;
            ++attempt_;
            retry(out);
            break;
        case timer_purpose::reload_watch:
            show(out, describe_reloading_page(reloading_), reloading_);
            break;
        case timer_purpose::attempt_watch:
            if (!loading_) break;
            out.emplace_back(recovery_action::stop_loading{});
            loading_ = false;
            show(out, describe_load_error(load_error::timed_out, target_), target_);
            break;
        case timer_purpose::client_page_pause:
            if (shown_ != view::nothing) break;
            reload_client_page(out);
            break;
    }
    return out;
}

// Shows `content` for the document at `failed_address`; `server_pause` is the
// pause before the next retry that the server asked for.
void recovery_machine::show(recovery_actions& out, failure_content content,
                            std::string_view failed_address,
                            std::optional<std::chrono::seconds> server_pause,
                            std::string_view asked_address) {
    if (timer_ != timer_purpose::retry) cancel(out);
    target_ =
        quolvex::retry_target(asked_address.empty() ? failed_address : asked_address, app_url_);
    failure_ = std::move(content);
    server_pause_ = server_pause;
    if (shown_ == view::client_page) {
        // Already shown: the texts change in place, no new page and no history
        // entry; one still loading is filled once it has.
        if (client_page_ready_) fill(out);
        return;
    }
    cancel(out);
    if (client_page_asked_) return;
    client_page_asked_ = true;
    // In place of the startup page or of the failed document itself, which then
    // leave no history entry.
    const bool in_place =
        shown_ == view::startup_page || (shown_ != view::nothing && committed_ == failed_address);
    out.emplace_back(recovery_action::load_client_page{
        in_place ? recovery_action::load_client_page::how::replace_shown_page
                 : recovery_action::load_client_page::how::load});
}

// The client's page has loaded (or its failure changed): plan the next retry,
// then fill it, so that the page counts down to it.
void recovery_machine::fill(recovery_actions& out) {
    if (!failure_) {
        // Reached without a failure to show (through the history, say): it gives
        // way to the application at once.
        target_ = std::string(app_url_.href());
        retry(out);
        return;
    }
    if (timer_ != timer_purpose::retry) {
        if (const auto pause =
                next_retry_pause(failure_->kind, attempt_, timed_retries_, server_pause_)) {
            arm(out, timer_purpose::retry, *pause);
        }
    }
    std::optional<std::chrono::milliseconds> next;
    if (timer_ == timer_purpose::retry) {
        next = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(timer_due_ - now_),
                        std::chrono::milliseconds(0));
    }
    out.emplace_back(recovery_action::fill_client_page{*failure_, button_target(), attempt_, next});
}

// Where the page's «Повторить» leads. The engine drops a load to a port web
// pages may not reach without a word, which would leave the button's attempt
// on view for good: the press loads the client's page again instead, which then
// says the same.
std::string recovery_machine::button_target() const {
    const auto target = whatwg::parse(target_);
    if (target && is_bad_port(target->port())) return std::string(failure_page_address);
    return target_;
}

// The client's page went with its process: it comes back in its own history
// entry, filled as before.
void recovery_machine::reload_client_page(recovery_actions& out) {
    client_page_asked_ = true;
    out.emplace_back(recovery_action::load_address{std::string(failure_page_address),
                                                   recovery_action::load_address::how::reload});
}

void recovery_machine::retry(recovery_actions& out) {
    cancel(out);
    own_load_asked_ = true;
    out.emplace_back(recovery_action::load_address{
        target_, recovery_action::load_address::how::replace_in_page});
}

void recovery_machine::arm(recovery_actions& out, timer_purpose purpose,
                           std::chrono::milliseconds delay) {
    timer_ = purpose;
    timer_due_ = now_ + delay;
    out.emplace_back(recovery_action::arm_timer{delay});
}

void recovery_machine::cancel(recovery_actions& out) {
    if (timer_ == timer_purpose::none) return;
    timer_ = timer_purpose::none;
    out.emplace_back(recovery_action::cancel_timer{});
}

// A document other than the client's page has committed: the failure is over.
void recovery_machine::forget(recovery_actions& out) {
    cancel(out);
    failure_.reset();
    server_pause_.reset();
    attempt_ = 0;
}

}  // namespace quolvex

namespace quolvex {
namespace {

void describe_failure(std::string& out, const failure_content& content) {
    out.append(failure_kind_name(content.kind)).append("|").append(content.title);
    out.append("|").append(content.status).append("|").append(content.host);
    out.append("|").append(content.browser_address);
}

std::string milliseconds_since(crash_limit::clock::time_point when,
                               crash_limit::clock::time_point now) {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(now - when).count());
}

}  // namespace

std::string recovery_machine::describe() const {
    std::string out;
    const auto field = [&out](std::string_view name, std::string_view value) {
        out.append(name).append("=").append(value).append(";");
    };
    field("shown", std::to_string(static_cast<int>(shown_)));
    field("committed", committed_);
    field("ready", client_page_ready_ ? "1" : "0");
    field("asked", client_page_asked_ ? "1" : "0");
    field("loading", loading_ ? "1" : "0");
    field("network", network_available_ ? "1" : "0");
    field("requested", requested_get_ + (requested_by_user_ ? "+user" : ""));
    field("pending", pending_ + "|" + pending_from_user_ + "|" + pending_origin_ +
                         (pending_is_own_ ? "|own" : "") + (own_load_asked_ ? "|asked" : ""));
    field("reloading", reloading_);
    if (refused_) {
        out.append("refused=");
        describe_failure(out, refused_->content);
        out.append("@").append(refused_->address).append(";");
    }
    if (unchecked_) {
        out.append("unchecked=");
        describe_failure(out, unchecked_->content);
        out.append("@").append(unchecked_->address).append(";");
    }
    if (failure_) {
        out.append("failure=");
        describe_failure(out, *failure_);
        out.append(";");
    }
    if (server_pause_) field("pause", std::to_string(server_pause_->count()));
    field("target", target_);
    field("attempt", std::to_string(attempt_));
    field("timer", std::to_string(static_cast<int>(timer_)));
    if (timer_ != timer_purpose::none) field("due", milliseconds_since(now_, timer_due_));
    out.append("crashes=");
    for (const auto when : crashes_.recent()) {
        // A crash older than the limit's window no longer counts for anything.
        out.append(now_ - when > crash_limit::window ? std::string("old")
                                                     : milliseconds_since(when, now_));
        out.append(",");
    }
    return out;
}

}  // namespace quolvex
