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

}  // namespace quolvex
