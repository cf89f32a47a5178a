#include "recent_navigations.h"

namespace quolvex {

void recent_navigations::remember(std::string_view uri, remembered_navigation how) {
    entries_.push_back({std::string(uri), how});
    if (entries_.size() > capacity) entries_.pop_front();
}

remembered_navigation recent_navigations::recall(std::string_view uri) const noexcept {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->uri == uri) return it->how;
    }
    return {};
}

std::optional<std::string> recent_navigations::redirect_target(std::string_view uri,
                                                               bool internal) const {
    auto newest = entries_.rbegin();
    while (newest != entries_.rend() && newest->uri != uri) ++newest;
    if (newest != entries_.rend() && newest->how.redirect) return newest->uri;
    if (!internal) return std::nullopt;
    if (newest == entries_.rend()) return std::string();
    // The newest redirect since: a chain's steps within the application's host
    // loaded, and the step off it, last, is the one the guard held back.
    for (auto later = entries_.rbegin(); later != newest; ++later) {
        if (later->how.redirect) return later->uri;
    }
    return std::string();
}

void end_navigation(const recent_navigations& recent, activation_tracker& activation,
                    std::string_view uri) noexcept {
    activation.use(recent.recall(uri).press);
}

}  // namespace quolvex
