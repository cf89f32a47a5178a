// libFuzzer target: parses arbitrary bytes with and without a base URL and
// checks that a serialisation parses back to itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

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
