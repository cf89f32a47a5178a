#pragma once

// Development builds read a few settings from the environment, so that end-to-end
// tests reach states a test machine does not otherwise have. Release builds have
// none of them.

#ifdef QUOLVEX_DEV_BUILD

#include <cstdlib>

namespace quolvex::gtk {

// True when the variable `name` is "1".
inline bool dev_flag(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value == '1';
}

// The variable `name` as a whole number, or `fallback` when it is not set.
inline unsigned dev_number(const char* name, unsigned fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : fallback;
}

}  // namespace quolvex::gtk

#endif
