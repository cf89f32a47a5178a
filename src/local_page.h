#pragma once

// The client's private URL scheme for the built-in pages, and the one test of
// whether an address is one of them.

#include <string_view>

#include "whatwg/url.h"

namespace quolvex {

// One lower-case word, fixed for the whole client; its only host is "localhost".
inline constexpr std::string_view local_page_scheme = "quolvex";
inline constexpr std::string_view local_page_origin = "quolvex://localhost";

// The built-in pages are one origin: the local-page scheme on "localhost", with
// no port and no user information. Any path, query or fragment.
bool is_local_page(const whatwg::url& url) noexcept;
// The same for an address as text; text that does not parse is no local page.
bool is_local_page(std::string_view address) noexcept;

}  // namespace quolvex
