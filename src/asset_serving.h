#pragma once

// Serving the built-in asset table under the local-page scheme: request URL to
// path, the lookup with its fallbacks, and the response with its headers. The
// policy of HTML pages and the content type come from content_security_policy.h
// and content_type.h; the GTK glue in shell/asset_scheme.* only moves the
// response into the webview.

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

// The Brotli-decompressed bytes, or an error when the data is not a complete,
// valid Brotli stream.
[[nodiscard]] result<std::string> brotli_decompress(std::span<const std::uint8_t> compressed);

// The path part of a request URL: the text before the first "?" or "#", after
// the local-page origin; empty when the URL does not begin with that origin.
std::string_view request_path(std::string_view request_url) noexcept;

struct served_file {
    std::string key;   // the table key that was served, e.g. "/index.html"
    std::string name;  // the looked-up name the content type is chosen by
    std::string body;
    std::string content_type;
    std::optional<std::string> content_security_policy;  // HTML pages only
};

// Looks `path` up with its fallbacks and prepares the file for sending. Fails
// with "asset not found: " + name when not even "/index.html" decompresses.
[[nodiscard]] result<served_file> resolve_asset(const asset_table& table,
                                                const security_config& security,
                                                std::string_view path);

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
