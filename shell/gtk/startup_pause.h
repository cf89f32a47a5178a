#pragma once

// The startup card's pause. The card asks for the application's document as soon
// as it has painted, so the request crosses the network while the card shows;
// the answer is held until the card has shown for its pause, so the card looks
// and leaves as it always did and the server sees one request.

#include <webkit/webkit.h>

#include <chrono>
#include <optional>

#include "gobject_ptr.h"

namespace quolvex::gtk {

// How long the card shows at the least once it has asked for the application.
inline constexpr std::chrono::milliseconds startup_card_pause{120};

class startup_pause {
public:
    startup_pause() = default;
    ~startup_pause();
    startup_pause(const startup_pause&) = delete;
    startup_pause& operator=(const startup_pause&) = delete;

    // A navigation away from the startup page starts the pause; any other ends it.
    void navigation_asked(WebKitWebView* web_view,
                          WebKitNavigationPolicyDecision* decision) noexcept;
    // True when the answer to the top frame's document comes within the pause:
    // it is then held, and let through as the engine would once the pause is over.
    bool hold_answer(WebKitResponsePolicyDecision* decision) noexcept;

private:
    static gboolean on_pause_over(gpointer data) noexcept;

    std::optional<std::chrono::steady_clock::time_point> asked_;
    gobject_ptr<WebKitPolicyDecision> held_;
    guint timer_ = 0;
};

}  // namespace quolvex::gtk
