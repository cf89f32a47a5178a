#pragma once

// The Content-Security-Policy of built-in HTML pages: the configured policy
// parsed, extended with a fresh nonce for every placeholder of the page and with
// the table's script and style hashes, and written back.

#include <string>
#include <string_view>
#include <vector>

#include "app_config.h"
#include "asset_table.h"
#include "result.h"

namespace quolvex {

// Words an HTML page of the asset table may contain where a fresh nonce belongs,
// e.g. <script nonce="__quolvex_script_nonce__">. Every occurrence is replaced by
// its own number, which is then admitted by "script-src" or "style-src". The
// startup page contains neither.
inline constexpr std::string_view script_nonce_placeholder = "__quolvex_script_nonce__";
inline constexpr std::string_view style_nonce_placeholder = "__quolvex_style_nonce__";

// A policy as parsed: directives in order of first appearance, names unique.
struct csp_directive {
    std::string name;
    std::vector<std::string> sources;

    friend bool operator==(const csp_directive&, const csp_directive&) = default;
};
using csp_policy = std::vector<csp_directive>;

csp_policy parse_csp(std::string_view text);
std::string write_csp(const csp_policy& policy);

struct policed_page {
    std::string body;    // the text with nonces in place of the placeholders
    std::string policy;  // the header value
};

// The page `key` of `table` (already decoded text) under `policy_text`: nonces
// and hashes are added to "script-src" and "style-src" unless the security
// configuration keeps that directive as configured. Fails only when the random
// source cannot be read.
[[nodiscard]] result<policed_page> apply_content_security_policy(std::string text,
                                                                 std::string_view key,
                                                                 const asset_table& table,
                                                                 const security_config& security,
                                                                 std::string_view policy_text);

}  // namespace quolvex
