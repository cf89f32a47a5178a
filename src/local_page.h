#pragma once

// The client's private URL scheme for the built-in pages. Kept apart from the
// navigation policy so the page server can use it without the URL parser.

#include <string_view>

namespace quolvex {

// One lower-case word, fixed for the whole client; its only host is "localhost".
inline constexpr std::string_view local_page_scheme = "quolvex";
inline constexpr std::string_view local_page_origin = "quolvex://localhost";

}  // namespace quolvex
