#pragma once

// The compiled-in application configuration.

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quolvex {

struct security_config {
    // Attached, extended with hashes and nonces, to every built-in HTML page.
    std::optional<std::string> content_security_policy;
    // Directives the shell must leave as configured ("script-src", "style-src").
    std::set<std::string, std::less<>> csp_modification_disabled;
    // Extra headers of every successful built-in file response.
    std::vector<std::pair<std::string, std::string>> extra_headers;
};

struct app_config {
    security_config security;
};

}  // namespace quolvex
