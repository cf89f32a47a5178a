#pragma once

// Which navigations stay in the window, and the hand-over of what the user asked
// to leave it to the system's browser or mail program.

#include <chrono>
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

enum class navigation_verdict { proceed, cancel, hand_over };

// The decision for one navigation whose target parsed. Allocation-free.
//  - internal targets proceed, in any frame;
//  - a sub-frame loads other web hosts itself and hands nothing over;
//  - the top frame hands a web or mail address over only when the user asked for
//    it and it is no form post; everything else is cancelled.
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

// The user's activation: a key or button press in the window opens a window of
// `span` during which one hand-over may happen; a user gesture reported by the
// engine counts while the press that caused it is unused.
class activation_tracker {
public:
    using clock = std::chrono::steady_clock;
    static constexpr clock::duration span = std::chrono::seconds(5);

    void note_press(clock::time_point now) noexcept {
        pressed_ = now;
        pressed_once_ = true;
        used_ = false;
    }
    user_activation state(clock::time_point now, bool user_gesture) const noexcept {
        if (!pressed_once_ || used_) return user_activation::absent;
        return user_gesture || now - pressed_ <= span ? user_activation::present
                                                      : user_activation::absent;
    }
    void use() noexcept { used_ = true; }

private:
    clock::time_point pressed_{};
    bool pressed_once_ = false;
    bool used_ = false;
};

}  // namespace quolvex
