// libFuzzer target: parses arbitrary bytes with and without a base URL and
// checks that a serialisation parses back to itself, and that the common-case
// parser gives what the state machine gives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "internal.h"
#include "whatwg/url.h"

namespace {

void check_round_trip(const whatwg::url& parsed) {
    const auto again = whatwg::parse(parsed.href());
    if (!again || again->href() != parsed.href()) {
        std::fprintf(stderr, "not idempotent: %.*s\n", static_cast<int>(parsed.href().size()),
                     parsed.href().data());
        std::abort();
    }
    // Every component view lies inside the href.
    const auto h = parsed.href();
    for (std::string_view part :
         {parsed.scheme(), parsed.username(), parsed.password(), parsed.host(), parsed.pathname(),
          parsed.search(), parsed.hash()}) {
        if (!part.empty() &&
            (part.data() < h.data() || part.data() + part.size() > h.data() + h.size())) {
            std::abort();
        }
    }
}

// parse() takes a shortcut for common inputs; it must agree with the state
// machine on the result, the error and every component.
void check_same_as_state_machine(std::string_view input, const whatwg::url* base,
                                 const whatwg::parse_result& parsed) {
    const auto expected = whatwg::detail::parse_by_state_machine(input, base);
    bool same = parsed.has_value() == expected.has_value();
    if (same && !parsed) same = parsed.error() == expected.error();
    if (same && parsed) {
        const whatwg::url& a = *parsed;
        const whatwg::url& b = *expected;
        same = a.href() == b.href() && a.username() == b.username() &&
               a.password() == b.password() && a.host() == b.host() &&
               a.hostname() == b.hostname() && a.port() == b.port() &&
               a.port_number() == b.port_number() && a.pathname() == b.pathname() &&
               a.has_query() == b.has_query() && a.query() == b.query() &&
               a.has_fragment() == b.has_fragment() && a.fragment() == b.fragment() &&
               a.host_kind() == b.host_kind() && a.has_opaque_path() == b.has_opaque_path() &&
               a.is_special() == b.is_special() && a.scheme() == b.scheme();
    }
    if (!same) {
        std::fprintf(stderr, "shortcut differs from the state machine on: %.*s\n",
                     static_cast<int>(input.size()), input.data());
        std::abort();
    }
}

void exercise_setters(whatwg::url parsed) {
    parsed.remove_query();
    parsed.remove_fragment();
    if (parsed.has_query() || parsed.has_fragment()) std::abort();
    check_round_trip(parsed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static const whatwg::url base = *whatwg::parse("https://user:pw@example.com:8080/dir/page?q#f");
    static const whatwg::url file_base = *whatwg::parse("file:///C:/dir/file");

    for (const whatwg::url* b : {static_cast<const whatwg::url*>(nullptr), &base, &file_base}) {
        const auto parsed = whatwg::parse(input, b);
        check_same_as_state_machine(input, b, parsed);
        if (!parsed) continue;
        check_round_trip(*parsed);
        exercise_setters(*parsed);
    }
    // The pathname setter on a URL with a host, and on one without.
    auto with_host = base;
    with_host.set_pathname(input);
    check_round_trip(with_host);
    static const whatwg::url hostless = *whatwg::parse("web+x:/p");
    auto without_host = hostless;
    without_host.set_pathname(input);
    check_round_trip(without_host);
    return 0;
}
