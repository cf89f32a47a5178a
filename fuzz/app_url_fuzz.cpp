// libFuzzer target: the application URL from arbitrary bytes in QUOLVEX_URL.
// An accepted value is always an https origin (or loopback http where the
// build accepts it) with the path "/" and neither query nor fragment; text that
// is not UTF-8 falls back to the compiled-in default; nothing else does.
#include <cstdint>
#include <string>
#include <string_view>

#include "app_url.h"
#include "fuzz_check.h"
#include "unicode_text.h"
#include "whatwg/url.h"

namespace {

using namespace quolvex;
using quolvex::fuzz::check;

// Written exactly as the parser serialises it, because the fallback's href is compared with this
// text byte for byte.
constexpr std::string_view compiled_in = "https://app.quolvex.ru/";

// Holds an accepted URL to the rules under the policy it was accepted with; the input is used only
// in a failure's text.
void check_accepted(const whatwg::url& url, loopback_http policy, std::string_view input) {
    const std::string href(url.href());
    const bool https = url.scheme() == "https";
    // The IPv6 loopback is compared with its brackets, as a URL's hostname carries them.
    const bool loopback =
        url.hostname() == "localhost" || url.hostname() == "127.0.0.1" || url.hostname() == "[::1]";
    check(https || (url.scheme() == "http" && loopback && policy == loopback_http::accepted),
          "only https, or loopback http where accepted", href);
    check(https || (url.username().empty() && url.password().empty()),
          "loopback http carries no user information", href);
    check(url.has_host() && !url.hostname().empty(), "an accepted URL has a host", href);
    check(url.pathname() == "/" && !url.has_query() && !url.has_fragment(),
          "path \"/\", no query, no fragment", href);
    std::string expected = std::string(url.scheme()) + "://";
    if (!url.username().empty() || !url.password().empty()) {
        expected += std::string(url.username());
        if (!url.password().empty()) expected += ":" + std::string(url.password());
        expected += "@";
    }
    expected += std::string(url.host()) + "/";
    check(href == expected, "the serialisation is the origin, with any user information, and \"/\"",
          href + " from " + std::string(input));
    // Resolving must be stable: feeding the result back under the same policy may not change it
    // further.
    const auto again = resolve_app_url(href.c_str(), compiled_in, policy);
    check(again && again->href() == href, "an accepted URL is accepted again as itself", href);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An environment value ends at its first NUL.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Without a NUL, find gives npos and substr keeps the whole input.
    const std::string value(bytes.substr(0, bytes.find('\0')));
    // Each input is resolved under both policies, since a value may be accepted under one and
    // refused under the other.
    for (const loopback_http policy : {loopback_http::refused, loopback_http::accepted}) {
        const auto resolved = resolve_app_url(value.c_str(), compiled_in, policy);
        // Checked ahead of the other rules: such text must give the default under either policy,
        // so a refusal here is a failure.
        if (!is_valid_utf8(value)) {
            check(resolved && resolved->href() == compiled_in,
                  "text that is not UTF-8 gives the default", value);
            continue;
        }
        if (resolved) {
            check_accepted(resolved.value(), policy, value);
        } else {
            check(!resolved.error().message.empty(), "a refusal has a message", value);
            // The accepting policy may only widen what passes, so a value it refuses must be
            // refused by the strict one as well.
            if (policy == loopback_http::accepted) {
                const auto strict =
                    resolve_app_url(value.c_str(), compiled_in, loopback_http::refused);
                check(!strict, "accepting loopback http never refuses more", value);
            }
        }
        // The result must be a contiguous piece of the value, and no character may be cut in half.
        // For a value of white space only, an empty result passes, as it is found at position 0.
        const std::string_view trimmed = trim_unicode_white_space(value);
        check(std::string_view(value).find(trimmed) != std::string_view::npos &&
                  is_valid_utf8(trimmed),
              "trimming keeps valid UTF-8", value);
    }
    return 0;
}
