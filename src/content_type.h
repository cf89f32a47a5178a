#pragma once

// The content type of a served file: sniffed from its leading bytes, then taken
// from its name's extension.

#include <string_view>

namespace quolvex {

// The content type from the body's leading bytes (WHATWG MIME Sniffing tables
// plus a few well-known formats), then from the name's extension.
std::string_view asset_content_type(std::string_view content, std::string_view name) noexcept;

}  // namespace quolvex
