#pragma once

// Which navigations stay in the window, and the hand-over of what the user asked
// to leave it to the system's browser or mail program.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "local_page.h"
#include "whatwg/url.h"
#include "window_shell.h"

namespace quolvex {

// True when `target` belongs inside the window of the application at `app_url`:
// about:blank, the exact local-page origin, or the app host under the app's scheme.
// Allocation-free: the hosts are compared in place.
bool is_internal_navigation(const whatwg::url& target, const whatwg::url& app_url) noexcept;

// http or https, as the URL parser gives a scheme (lower case).
bool is_web_scheme(std::string_view scheme) noexcept;

// The method of a request as the engine names it, in either case: GET and HEAD
// (and a request that names none) fetch a document and may be repeated; every
// other method sends something.
request_method request_method_named(std::string_view name) noexcept;

enum class navigation_verdict { proceed, cancel, hand_over };

// The decision for one navigation whose target parsed. Allocation-free.
//  - internal targets proceed, in any frame;
//  - a sub-frame loads other web hosts itself and hands nothing over;
//  - the top frame hands a web or mail address over only when the user asked for
//    it and it is no form post; everything else is cancelled;
//  - where the frame is not known, web and mail addresses that the user did not
//    ask for in that frame proceed to the top frame's guard.
navigation_verdict decide_navigation(const whatwg::url& target, const navigation_description& how,
                                     const whatwg::url& app_url) noexcept;

// The same for a page's request of a new window, which is never created.
navigation_verdict decide_new_window(const whatwg::url& target,
                                     const new_window_request& how) noexcept;

// The mail address with only its to, cc, bcc, subject and body fields: no field
// that a mail program might take as an attachment or a header.
std::string mailto_for_handover(const whatwg::url& mailto);

// Hands web and mail URLs to `open` (mail addresses filtered); ignores every
// other scheme.
void open_in_system_browser(const whatwg::url& url, const uri_opener& open);

// The window's navigation handler: owns its own copy of the application URL.
navigation_handler make_navigation_handler(whatwg::url app_url);

// The window's new-window handler: never creates a window.
new_window_handler make_new_window_handler();

// Anchored patterns of every URL that may load in the top frame, matching
// exactly the web and local-page URLs that `is_internal_navigation` accepts.
std::vector<std::string> internal_top_frame_patterns(const whatwg::url& app_url);

// The user's activation, press by press: each physical key or button press in
// the window may be spent on one hand-over within `span` of it. A navigation is
// tied to the press that was the latest when it was asked for, so that a
// decision that comes back later (a load the top-frame guard held back) spends
// that press and never a newer one.
class activation_tracker {
public:
    using clock = std::chrono::steady_clock;
    static constexpr clock::duration span = std::chrono::seconds(5);
    // Presses are numbered from 1 in the order they come; 0 is no press.
    using press = std::uint64_t;

    // A physical press; a key's auto-repeat is none.
    void note_press(clock::time_point now) noexcept;
    press latest() const noexcept { return count_; }
    // Present while `which` is unused and no older than `span`.
    user_activation state(press which, clock::time_point now) const noexcept;
    // For a navigation whose frame is not known: only a gesture that the engine
    // saw in the navigating frame counts, and it spends the latest press.
    user_activation state_for_gesture(bool user_gesture, clock::time_point now) const noexcept {
        return user_gesture ? state(latest(), now) : user_activation::absent;
    }
    void use(press which) noexcept;
    // The client starts a load by itself: no press made so far may be spent on
    // it or on anything it leads to.
    void use_all() noexcept;

private:
    struct noted {
        press number = 0;
        clock::time_point when{};
        bool used = false;
    };
    // Enough for every press that a held-back load can still be waiting on.
    std::array<noted, 8> recent_{};
    press count_ = 0;
};

}  // namespace quolvex
