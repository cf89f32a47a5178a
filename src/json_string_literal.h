#pragma once

#include <string>
#include <string_view>

namespace quolvex {

// `text` as a JSON string literal, quotes included. Only the quotation mark, the
// reverse solidus and control characters are escaped; the solidus and non-ASCII
// characters are written as they are.
std::string json_string_literal(std::string_view text);

}  // namespace quolvex
