// Unit tests of the URL library's own interface; conformance comes from the
// WPT vectors (wpt_url_runner).
#include "whatwg/url.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "internal.h"

// Counts allocations so the tests can show that the read accessors make none.
namespace {
std::atomic<long> allocations{0};
}
void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using whatwg::parse_error;

whatwg::url parse_ok(std::string_view input, const whatwg::url* base = nullptr) {
    auto result = whatwg::parse(input, base);
    EXPECT_TRUE(result.has_value()) << input << ": " << whatwg::message(result.error());
    return result ? std::move(result).value() : whatwg::url{};
}

struct error_case {
    const char* input;
    const char* base;
    parse_error error;
    const char* text;
};

TEST(parse_errors, each_message_is_reached_and_worded_exactly) {
    const error_case cases[] = {
        {"", nullptr, parse_error::relative_url_without_base, "relative URL without a base"},
        {"example.com", nullptr, parse_error::relative_url_without_base,
         "relative URL without a base"},
        {"/path", nullptr, parse_error::relative_url_without_base, "relative URL without a base"},
        {"other", "mailto:x", parse_error::relative_url_with_cannot_be_a_base_base,
         "relative URL with a cannot-be-a-base base"},
        {"https://", nullptr, parse_error::empty_host, "empty host"},
        {"https://user@/", nullptr, parse_error::empty_host, "empty host"},
        {"https://:443/", nullptr, parse_error::empty_host, "empty host"},
        {"https://h:99999", nullptr, parse_error::invalid_port_number, "invalid port number"},
        {"https://h:8o", nullptr, parse_error::invalid_port_number, "invalid port number"},
        {"https://xn--a.\xC3\x9F", nullptr, parse_error::invalid_international_domain_name,
         "invalid international domain name"},
        {"https://\xE2\x80\x8D.example", nullptr, parse_error::invalid_international_domain_name,
         "invalid international domain name"},
        {"https://%C2%AD/", nullptr, parse_error::invalid_international_domain_name,
         "invalid international domain name"},
        {"https://1.2.3.256", nullptr, parse_error::invalid_ipv4_address, "invalid IPv4 address"},
        {"https://1.2.3.4.5", nullptr, parse_error::invalid_ipv4_address, "invalid IPv4 address"},
        {"https://0x100000000", nullptr, parse_error::invalid_ipv4_address, "invalid IPv4 address"},
        {"https://[::1", nullptr, parse_error::invalid_ipv6_address, "invalid IPv6 address"},
        {"https://[1::2::3]", nullptr, parse_error::invalid_ipv6_address, "invalid IPv6 address"},
        {"https://[::1.2.3.256]", nullptr, parse_error::invalid_ipv6_address,
         "invalid IPv6 address"},
        {"https://a<b", nullptr, parse_error::invalid_domain_character, "invalid domain character"},
        {"https://a%25b/", nullptr, parse_error::invalid_domain_character,
         "invalid domain character"},
        {"sc://a b/", nullptr, parse_error::invalid_domain_character, "invalid domain character"},
    };
    for (const auto& c : cases) {
        std::optional<whatwg::url> base;
        if (c.base != nullptr) base = parse_ok(c.base);
        const auto result = whatwg::parse(c.input, base ? &*base : nullptr);
        ASSERT_FALSE(result.has_value()) << c.input << " parsed as " << result->href();
        EXPECT_EQ(result.error(), c.error) << c.input;
        EXPECT_EQ(whatwg::message(result.error()), c.text) << c.input;
    }
    EXPECT_EQ(whatwg::message(parse_error::url_too_long), "URLs more than 4 GB are not supported");
}

TEST(parse_errors, input_beyond_four_gigabytes_is_refused_before_it_is_read) {
    // Only the length is looked at, so a view over a small buffer stands in for
    // a 4 GB text.
    static const char small[] = "https://example.com/";
    const std::string_view huge(small, std::size_t{1} << 32);
    const auto result = whatwg::parse(huge);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), parse_error::url_too_long);
}

TEST(components, split_an_address_with_every_part) {
    const auto u = parse_ok("  HTTPS://User:Pa%20ss@ExAmple.COM:8443/a/./b/../c?q=1 2#frag ment\n");
    EXPECT_EQ(u.href(), "https://User:Pa%20ss@example.com:8443/a/c?q=1%202#frag%20ment");
    EXPECT_EQ(u.scheme(), "https");
    EXPECT_EQ(u.protocol(), "https:");
    EXPECT_EQ(u.username(), "User");
    EXPECT_EQ(u.password(), "Pa%20ss");
    EXPECT_EQ(u.host(), "example.com:8443");
    EXPECT_EQ(u.hostname(), "example.com");
    EXPECT_EQ(u.port(), "8443");
    EXPECT_EQ(u.port_number(), 8443);
    EXPECT_EQ(u.pathname(), "/a/c");
    EXPECT_EQ(u.search(), "?q=1%202");
    EXPECT_EQ(u.query(), "q=1%202");
    EXPECT_EQ(u.hash(), "#frag%20ment");
    EXPECT_EQ(u.fragment(), "frag%20ment");
    EXPECT_TRUE(u.is_special());
    EXPECT_EQ(u.host_kind(), whatwg::host_kind::domain);
}

TEST(components, empty_query_and_fragment_are_kept_but_not_shown_by_search_and_hash) {
    const auto u = parse_ok("https://h/p?#");
    EXPECT_EQ(u.href(), "https://h/p?#");
    EXPECT_TRUE(u.has_query());
    EXPECT_TRUE(u.has_fragment());
    EXPECT_EQ(u.search(), "");
    EXPECT_EQ(u.hash(), "");
    const auto none = parse_ok("https://h/p");
    EXPECT_FALSE(none.has_query());
    EXPECT_FALSE(none.has_fragment());
}

TEST(components, host_kinds) {
    struct {
        const char* input;
        whatwg::host_kind kind;
        const char* hostname;
    } const cases[] = {
        {"https://b\xC3\xBC"
         "cher.de/",
         whatwg::host_kind::domain, "xn--bcher-kva.de"},
        {"https://0x7f.1/", whatwg::host_kind::ipv4, "127.0.0.1"},
        {"https://[0:0:0:0:0:ffff:1.2.3.4]/", whatwg::host_kind::ipv6, "[::ffff:102:304]"},
        {"sc://Op%41que/", whatwg::host_kind::opaque, "Op%41que"},
        {"file:///etc", whatwg::host_kind::empty, ""},
        {"mailto:someone", whatwg::host_kind::none, ""},
    };
    for (const auto& c : cases) {
        const auto u = parse_ok(c.input);
        EXPECT_EQ(u.host_kind(), c.kind) << c.input;
        EXPECT_EQ(u.hostname(), c.hostname) << c.input;
        EXPECT_EQ(u.has_host(), c.kind != whatwg::host_kind::none) << c.input;
    }
}

// Runs of plain segments are copied at once; the segments around them still
// get dot-segment, drive-letter and backslash handling.
TEST(components, path_segments_around_plain_runs) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://h/a/b/c/../d/./e/%2e%2E/f", "https://h/a/b/d/f"},
        {"https://h/a/b\\c/.%2e/d/", "https://h/a/b/d/"},
        {"https://h/a b/c^d/\xC3\xA9/x?q", "https://h/a%20b/c%5Ed/%C3%A9/x?q"},
        {"http://h/a//b///.", "http://h/a//b///"},
        {"https://h/a/.hidden/..", "https://h/a/"},
        {"file:///a/../C|/x", "file:///C:/x"},
        {"foo://h/a/b/../c\\d", "foo://h/a/c\\d"},
    };
    for (const auto& [input, href] : cases) EXPECT_EQ(parse_ok(input).href(), href) << input;
}

TEST(components, default_port_is_dropped) {
    const auto u = parse_ok("https://example.com:443/");
    EXPECT_EQ(u.href(), "https://example.com/");
    EXPECT_EQ(u.port(), "");
    EXPECT_FALSE(u.port_number().has_value());
    EXPECT_EQ(parse_ok("http://example.com:443/").port_number(), 443);
}

TEST(components, relative_resolution_against_base) {
    const auto base = parse_ok("https://a.example/dir/page?x#y");
    EXPECT_EQ(parse_ok("../up", &base).href(), "https://a.example/up");
    EXPECT_EQ(parse_ok("?q", &base).href(), "https://a.example/dir/page?q");
    EXPECT_EQ(parse_ok("#f", &base).href(), "https://a.example/dir/page?x#f");
    EXPECT_EQ(parse_ok("//other/p", &base).href(), "https://other/p");
    const auto opaque = parse_ok("mailto:x?q");
    EXPECT_EQ(parse_ok("#frag", &opaque).href(), "mailto:x?q#frag");
}

TEST(accessors, allocate_nothing) {
    const auto u = parse_ok("https://user:pw@example.com:8080/a/b?q=1#f");
    const long before = allocations.load();
    std::size_t total = 0;
    for (int i = 0; i < 10; ++i) {
        total += u.href().size() + u.scheme().size() + u.protocol().size() + u.username().size() +
                 u.password().size() + u.host().size() + u.hostname().size() + u.port().size() +
                 u.pathname().size() + u.search().size() + u.hash().size() + u.query().size() +
                 u.fragment().size() + (u.port_number() ? 1u : 0u);
    }
    EXPECT_EQ(allocations.load(), before);
    EXPECT_GT(total, 0u);
}

TEST(setters, set_pathname_encodes_and_resolves_dots) {
    auto u = parse_ok("https://h/old?q#f");
    u.set_pathname("/a b/../c?d#e");
    EXPECT_EQ(u.href(), "https://h/c%3Fd%23e?q#f");
    EXPECT_EQ(u.pathname(), "/c%3Fd%23e");
    u.set_pathname("");
    EXPECT_EQ(u.href(), "https://h/?q#f");

    auto opaque = parse_ok("mailto:me@example.com");
    opaque.set_pathname("/other");
    EXPECT_EQ(opaque.href(), "mailto:me@example.com");

    // A path starting with "//" on a URL without a host needs the "/." marker.
    auto hostless = parse_ok("web+x:/a");
    hostless.set_pathname("//p");
    EXPECT_EQ(hostless.href(), "web+x:/.//p");
    EXPECT_EQ(hostless.pathname(), "//p");
    EXPECT_EQ(whatwg::parse(hostless.href())->href(), hostless.href());
}

TEST(setters, remove_query_and_fragment) {
    auto u = parse_ok("https://h/p?query#frag");
    u.remove_query();
    EXPECT_EQ(u.href(), "https://h/p#frag");
    EXPECT_FALSE(u.has_query());
    EXPECT_EQ(u.hash(), "#frag");
    u.remove_fragment();
    EXPECT_EQ(u.href(), "https://h/p");
    EXPECT_FALSE(u.has_fragment());
    EXPECT_EQ(u, parse_ok("https://h/p"));

    auto empty = parse_ok("https://h/?#");
    empty.remove_fragment();
    empty.remove_query();
    EXPECT_EQ(empty.href(), "https://h/");
}

TEST(hosts, domain_to_ascii_and_host_parser) {
    const auto ascii = whatwg::domain_to_ascii("Fa\xC3\x9F.DE");
    ASSERT_TRUE(ascii.ok);
    EXPECT_EQ(ascii.host, "xn--fa-hia.de");
    EXPECT_FALSE(whatwg::domain_to_ascii("\xD9\x8A"
                                         "a")
                     .ok);  // CheckBidi

    const auto ipv4 = whatwg::parse_host("192.168.0.1.", true);
    ASSERT_TRUE(ipv4.ok);
    EXPECT_EQ(ipv4.host, "192.168.0.1");
    EXPECT_EQ(ipv4.kind, whatwg::host_kind::ipv4);
    const auto bad = whatwg::parse_host("a^b", true);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, parse_error::invalid_domain_character);
}

// Plain ASCII hosts take a shorter path than hosts that need percent-decoding;
// spelling one byte as %XX forces the long path, and both must agree.
TEST(hosts, plain_ascii_hosts_agree_with_their_percent_encoded_spelling) {
    const std::pair<const char*, const char*> cases[] = {
        {"WWW.Example.COM", "WWW.Ex%61mple.COM"},
        {"xn--bcher-kva.example", "xn--bcher-kv%61.example"},
        {"0x7F.1", "0x7%46.1"},  // ends in a number: IPv4
        {"1.2.3.4.", "1.2.3.%34."},
        {"example.0x", "example.0%78"},  // "0x" is a number
        {"example.09", "example.0%39"},  // not octal, still ends in a number
        {"1.2.3.4.5", "1.2.3.4.%35"},
        {"a^b", "a%5Eb"},  // forbidden domain code point
        {"a\x7F"
         "b",
         "a%7Fb"},
        {"-a-.b_c~", "-a-.b%5Fc~"},
    };
    for (const auto& [plain, encoded] : cases) {
        const auto a = whatwg::parse_host(plain, true);
        const auto b = whatwg::parse_host(encoded, true);
        EXPECT_EQ(a.ok, b.ok) << plain;
        EXPECT_EQ(a.host, b.host) << plain;
        EXPECT_EQ(a.kind, b.kind) << plain;
        if (!a.ok) {
            EXPECT_EQ(a.error, b.error) << plain;
        }
    }
    EXPECT_EQ(whatwg::parse_host("WWW.Example.COM", true).host, "www.example.com");
}

// Common absolute URLs are parsed by a shortcut that writes the href directly;
// on inputs at and just past the edges of what it takes, it must give what
// the state machine gives, component by component, errors included.
TEST(common_case, agrees_with_the_state_machine) {
    const char* const inputs[] = {
        "https://user:pa:ss@h/",
        "https://:pw@h/",
        "https://user:@h/",
        "https://:@h/",
        "https://@h/",
        "https://a@b@h/",
        "https://us er:p\xC3\xA9@h/",
        "https://h:/",
        "https://h:0080/",
        "HTTPS://H:443/",
        "http://h:65536/",
        "https://h:8a/",
        "https://[::1]:8080/",
        "https://[::1]x/",
        "https://[::1/",
        "https://[1:2::3]/",
        "https://EXAMPLE.com./",
        "https://0x7f.1/",
        "https://1.2.3.4.5/",
        "https://%41.com/",
        ("https://b\xC3\xBC"
         "cher.example/"),
        "https://a^b/",
        "https://h/a/./b/../../c/..",
        "https://h/.",
        "https://h/..",
        "https://h/%2E%2e/x/.%2E",
        "https://h/a/",
        "https://h//",
        "https://h/a/?",
        "https://h?x",
        "https://h#",
        "https://h",
        "https://h/a\\b",
        "https://h\\a",
        "https://h/a'\"<>`{}^ b?q'\"<> #f\"<>` x\x7F",
        "wss://h/?'",
        "foo:x'?'",
        "mailto:a b",
        "mailto:a?b#c",
        "foo:",
        "foo:/x",
        "foo://h/x",
        "https:h/",
        "https:///h/",
        "https://h/\tx",
        "https://h/\x01",
        "file://h/x",
        "ftp://h:21/",
        "http://h/\xFF\xFE?\xFF#\xFF",
        "https://h/..?q",
        "https://h/a/..#f",
    };
    const auto base = whatwg::parse("https://b/dir/x");
    ASSERT_TRUE(base);
    for (const char* input : inputs) {
        for (const whatwg::url* b : {static_cast<const whatwg::url*>(nullptr), &*base}) {
            const auto got = whatwg::parse(input, b);
            const auto want = whatwg::detail::parse_by_state_machine(input, b);
            ASSERT_EQ(got.has_value(), want.has_value()) << input;
            if (!got) {
                EXPECT_EQ(got.error(), want.error()) << input;
                continue;
            }
            EXPECT_EQ(got->href(), want->href()) << input;
            EXPECT_EQ(got->username(), want->username()) << input;
            EXPECT_EQ(got->password(), want->password()) << input;
            EXPECT_EQ(got->hostname(), want->hostname()) << input;
            EXPECT_EQ(got->host_kind(), want->host_kind()) << input;
            EXPECT_EQ(got->port(), want->port()) << input;
            EXPECT_EQ(got->port_number(), want->port_number()) << input;
            EXPECT_EQ(got->pathname(), want->pathname()) << input;
            EXPECT_EQ(got->has_opaque_path(), want->has_opaque_path()) << input;
            EXPECT_EQ(got->has_query(), want->has_query()) << input;
            EXPECT_EQ(got->query(), want->query()) << input;
            EXPECT_EQ(got->has_fragment(), want->has_fragment()) << input;
            EXPECT_EQ(got->fragment(), want->fragment()) << input;
            EXPECT_EQ(got->is_special(), want->is_special()) << input;
        }
    }
}

}  // namespace
