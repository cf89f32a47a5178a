/*
 * Compares a parsed URL's parts with the local origin; the text overload parses first and treats a
 * failed parse as false.
 */
#include "local_page.h"

namespace quolvex {

bool is_local_page(const whatwg::url& url) noexcept {
    return url.scheme() == local_page_scheme && url.hostname() == "localhost" &&
           url.port().empty() && url.username().empty() && url.password().empty();
}

bool is_local_page(std::string_view address) noexcept {
    const auto parsed = whatwg::parse(address);
    return parsed && is_local_page(parsed.value());
}

}  // namespace quolvex
