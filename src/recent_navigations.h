#pragma once

// How the navigations that went on to load were asked for, remembered for a
// while: the engine reports a top-frame load that its content rules held back
// only by its address, and the decision on it needs the rest.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "navigation.h"
#include "window_shell.h"

namespace quolvex {

struct remembered_navigation {
    // The user's latest press when it was asked for (activation_tracker::press);
    // 0, no press.
    std::uint64_t press = 0;
    request_method method = request_method::post;
    // The server's redirect of an earlier navigation, not a navigation of its own.
    bool redirect = false;
};

class recent_navigations {
public:
    static constexpr std::size_t capacity = 16;

    void remember(std::string_view uri, remembered_navigation how);

    // The newest entry for `uri`. One that was never seen or has fallen out is
    // taken as a form post without a press: nothing about it is known, so it
    // must not be handed over as a bare address.
    remembered_navigation recall(std::string_view uri) const noexcept;

    // Where the server sent a top-frame load that the guard held back, when a
    // redirect is why it was held back; nothing for a load asked for there in the
    // first place. The engine names the held-back load by the redirect's target
    // when the redirect stayed in the page's process, and by the address first
    // asked for when it did not. That address is `internal`, and the guard holds
    // nothing internal back unless the server sent it elsewhere: the target is
    // then the newest redirect remembered after it, or empty when none is left.
    std::optional<std::string> redirect_target(std::string_view uri, bool internal) const;

private:
    struct entry {
        std::string uri;
        remembered_navigation how;
    };
    std::deque<entry> entries_;
};

// The top frame's load of `uri` has ended: committed, or failed other than by
// the top-frame guard. A press belongs to the navigation it started and is spent
// with it, so that no later load (a retry the client starts, which the engine
// counts as a gesture) can hand anything over with it.
void end_navigation(const recent_navigations& recent, activation_tracker& activation,
                    std::string_view uri) noexcept;

}  // namespace quolvex
