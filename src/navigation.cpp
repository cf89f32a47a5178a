#include "navigation.h"

#include <array>
#include <cstddef>

#include "whatwg/ascii.h"

namespace quolvex {
namespace {

using whatwg::equals_ignoring_ascii_case;

// Only the exact lower-case prefix is dropped, and only once.
constexpr std::string_view without_www(std::string_view host) noexcept {
    return host.starts_with("www.") ? host.substr(4) : host;
}

// The fields a mail link may carry to the mail program.
constexpr std::array<std::string_view, 5> kept_mail_fields = {"to", "cc", "bcc", "subject", "body"};

bool is_kept_mail_field(std::string_view field) noexcept {
    const std::string_view name = field.substr(0, field.find('='));
    for (std::string_view kept : kept_mail_fields) {
        if (equals_ignoring_ascii_case(name, kept)) return true;
    }
    return false;
}

// Escapes what a content-rule expression would read as an operator.
std::string escaped_for_pattern(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (std::string_view(".[]()*+?^$\\{}|").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

bool is_web_scheme(std::string_view scheme) noexcept {
    return scheme == "https" || scheme == "http";
}

request_method request_method_named(std::string_view name) noexcept {
    return name.empty() || equals_ignoring_ascii_case(name, "GET") ||
                   equals_ignoring_ascii_case(name, "HEAD")
               ? request_method::get
               : request_method::post;
}

bool is_internal_navigation(const whatwg::url& target, const whatwg::url& app_url) noexcept {
    const std::string_view href = target.href();
    if (href.size() == 11 && equals_ignoring_ascii_case(href, "about:blank")) return true;
    if (is_local_page(target)) return true;

    if (!target.has_host() || !app_url.has_host()) return false;

    if (!equals_ignoring_ascii_case(without_www(target.hostname()),
                                    without_www(app_url.hostname()))) {
        return false;
    }
    return target.scheme() == app_url.scheme();
}

navigation_verdict decide_navigation(const whatwg::url& target, const navigation_description& how,
                                     const whatwg::url& app_url) noexcept {
    if (is_internal_navigation(target, app_url)) return navigation_verdict::proceed;
    const std::string_view scheme = target.scheme();
    // Frames load other hosts as in any browser. Where the frame is not known yet,
    // the shell holds a top-frame load back and asks again with `main`.
    if (is_web_scheme(scheme) && how.frame != frame_kind::main) return navigation_verdict::proceed;
    if (!is_web_scheme(scheme) && scheme != "mailto") return navigation_verdict::cancel;
    // A bare address would drop the form's data.
    if (how.method == request_method::post) return navigation_verdict::cancel;
    if (how.activation == user_activation::present) return navigation_verdict::hand_over;
    // A mail address asked for without the navigating frame's own gesture: the top
    // frame's guard holds it back and it is asked for again with `main`; in a
    // frame it fails to load and nothing happens.
    return how.frame == frame_kind::either ? navigation_verdict::proceed
                                           : navigation_verdict::cancel;
}

navigation_verdict decide_new_window(const whatwg::url& target,
                                     const new_window_request& how) noexcept {
    const std::string_view scheme = target.scheme();
    if ((!is_web_scheme(scheme) && scheme != "mailto") || how.method == request_method::post ||
        how.activation != user_activation::present) {
        return navigation_verdict::cancel;
    }
    return navigation_verdict::hand_over;
}

std::string mailto_for_handover(const whatwg::url& mailto) {
    std::string out = "mailto:";
    out += mailto.pathname();
    char separator = '?';
    std::string_view query = mailto.query();
    while (mailto.has_query()) {
        const std::size_t end = query.find('&');
        const std::string_view field = query.substr(0, end);
        if (!field.empty() && is_kept_mail_field(field)) {
            out += separator;
            out += field;
            separator = '&';
        }
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return out;
}

void open_in_system_browser(const whatwg::url& url, const uri_opener& open) {
    const std::string_view scheme = url.scheme();
    if (scheme == "mailto") {
        open(mailto_for_handover(url));
    } else if (is_web_scheme(scheme)) {
        open(url.href());
    }
}

navigation_handler make_navigation_handler(whatwg::url app_url) {
    return
        [app_url = std::move(app_url)](const navigation_description& how, const uri_opener& open) {
            auto target = whatwg::parse(how.target);
            // What the parser refuses cannot be judged, so it does not load.
            if (!target) return false;
            const navigation_verdict verdict = decide_navigation(*target, how, app_url);
            if (verdict == navigation_verdict::hand_over) open_in_system_browser(*target, open);
            return verdict == navigation_verdict::proceed;
        };
}

new_window_handler make_new_window_handler() {
    return [](const new_window_request& how, const uri_opener& open) {
        auto target = whatwg::parse(how.target);
        if (target && decide_new_window(*target, how) == navigation_verdict::hand_over) {
            open_in_system_browser(*target, open);
        }
        return new_window_answer::deny;
    };
}

void activation_tracker::note_press(clock::time_point now) noexcept {
    ++count_;
    recent_[count_ % recent_.size()] = {count_, now, false};
}

user_activation activation_tracker::state(press which, clock::time_point now) const noexcept {
    const noted& slot = recent_[which % recent_.size()];
    return which != 0 && slot.number == which && !slot.used && now - slot.when <= span
               ? user_activation::present
               : user_activation::absent;
}

void activation_tracker::use(press which) noexcept {
    noted& slot = recent_[which % recent_.size()];
    if (which != 0 && slot.number == which) slot.used = true;
}

void activation_tracker::use_all() noexcept {
    for (noted& slot : recent_) slot.used = true;
}

std::vector<std::string> internal_top_frame_patterns(const whatwg::url& app_url) {
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on "^" + string.
    std::string local = "^";
    local.append(escaped_for_pattern(local_page_origin));
    std::vector<std::string> patterns = {"^about:blank$", local + "$", local + "[/?#]"};
    if (!app_url.has_host() || !is_web_scheme(app_url.scheme())) return patterns;
    // A target is internal when, after dropping one "www.", its host is the app
    // host: with an app host that itself starts with "www." only "www." + it is.
    const std::string_view host = without_www(app_url.hostname());
    const std::string www = host.starts_with("www.") ? "www\\." : "(www\\.)?";
    std::string web = "^";
    web.append(app_url.scheme()).append("://([^/@]*@)?").append(www);
    web.append(escaped_for_pattern(host)).append("(:[0-9]+)?/");
    patterns.push_back(std::move(web));
    return patterns;
}

}  // namespace quolvex
