#pragma once

// Serving the built-in asset table under the local-page scheme: request URL to
// path, the lookup with its fallbacks, the Content-Security-Policy of HTML pages,
// the content type, and the response. Everything here is pure apart from the
// nonces, which come from the operating system's random source; the GTK glue in
// shell/asset_scheme.* only moves the response into the webview.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_config.h"
#include "asset_table.h"
#include "local_page.h"
#include "result.h"

namespace quolvex {

// Words an HTML page of the asset table may contain where a fresh nonce belongs,
// e.g. <script nonce="__quolvex_script_nonce__">. Every occurrence is replaced by
// its own number, which is then admitted by "script-src" or "style-src". The
// startup page contains neither.
inline constexpr std::string_view script_nonce_placeholder = "__quolvex_script_nonce__";
inline constexpr std::string_view style_nonce_placeholder = "__quolvex_style_nonce__";

// The Brotli-decompressed bytes, or an error when the data is not a complete,
// valid Brotli stream.
[[nodiscard]] result<std::string> brotli_decompress(std::span<const std::uint8_t> compressed);

// Bytes as UTF-8 text: every ill-formed sequence becomes U+FFFD (one per maximal
// subpart, as the WHATWG Encoding standard's UTF-8 decoder does).
std::string utf8_decode_lossy(std::string_view bytes);

// The path part of a request URL: the text before the first "?" or "#", after
// the local-page origin; empty when the URL does not begin with that origin.
std::string_view request_path(std::string_view request_url) noexcept;

struct served_file {
    std::string key;           // the table key that was served, e.g. "/index.html"
    std::string name;          // the looked-up name the content type is chosen by
    std::string body;
    std::string content_type;
    std::optional<std::string> content_security_policy;  // HTML pages only
};

// Looks `path` up with its fallbacks and prepares the file for sending. Fails
// with "asset not found: " + name when not even "/index.html" decompresses.
[[nodiscard]] result<served_file> resolve_asset(const asset_table& table,
                                                const security_config& security,
                                                std::string_view path);

// The content type from the body's leading bytes (WHATWG MIME Sniffing tables
// plus a few well-known formats), then from the name's extension.
std::string_view asset_content_type(std::string_view content, std::string_view name) noexcept;

// A policy as parsed: directives in order of first appearance, names unique.
struct csp_directive {
    std::string name;
    std::vector<std::string> sources;

    friend bool operator==(const csp_directive&, const csp_directive&) = default;
};
using csp_policy = std::vector<csp_directive>;

csp_policy parse_csp(std::string_view text);
std::string write_csp(const csp_policy& policy);

struct asset_response {
    int status = 500;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;
};

// The whole answer to one request under the local-page scheme. Only the URL of
// the request matters; method, headers and body change nothing.
asset_response serve_asset_request(std::string_view request_url, const asset_table& table,
                                   const security_config& security,
                                   std::string_view window_origin) noexcept;

}  // namespace quolvex
