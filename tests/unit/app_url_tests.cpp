#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app_url.h"

namespace quolvex {
namespace {

constexpr std::string_view fallback = "https://default.quolvex.test/";

struct accepted_case {
    const char* variable;  // nullptr: not set
    std::string_view href;
};
// Test listings show the value in ASCII, other bytes as \xNN.
void print_escaped(const char* variable, std::ostream& os) {
    if (variable == nullptr) {
        os << "(unset)";
        return;
    }
    static constexpr char digits[] = "0123456789abcdef";
    os << '"';
    for (const char* p = variable; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte >= 0x20 && byte < 0x7f) {
            os << *p;
        } else {
            os << "\\x" << digits[byte >> 4] << digits[byte & 15];
        }
    }
    os << '"';
}

void PrintTo(const accepted_case& c, std::ostream* out) { print_escaped(c.variable, *out); }

class accepted_app_url : public testing::TestWithParam<accepted_case> {};

TEST_P(accepted_app_url, normalises_to_the_origin) {
    const auto& c = GetParam();
    auto url = resolve_app_url(c.variable, fallback, loopback_http::refused);
    ASSERT_TRUE(url) << url.error().message;
    EXPECT_EQ(url->href(), c.href);
    EXPECT_EQ(url->pathname(), "/");
    EXPECT_FALSE(url->has_query());
    EXPECT_FALSE(url->has_fragment());
}

INSTANTIATE_TEST_SUITE_P(
    table, accepted_app_url,
    testing::Values(accepted_case{nullptr, "https://default.quolvex.test/"},
                    // Bytes that are not UTF-8 fall back to the default without a word.
                    accepted_case{"https://a.test/\xff\xfe", "https://default.quolvex.test/"},
                    accepted_case{"https://a.test/\xed\xa0\x80", "https://default.quolvex.test/"},
                    accepted_case{"HTTPS://App.Example.COM:8443/some/path?q=1#frag",
                                  "https://app.example.com:8443/"},
                    accepted_case{"https://example.com:443/x", "https://example.com/"},
                    accepted_case{"https://user:pa%20ss@example.com/",
                                  "https://user:pa%20ss@example.com/"},
                    accepted_case{"https:example.com", "https://example.com/"},
                    accepted_case{"https://example.com/?", "https://example.com/"},
                    accepted_case{"https://example.com/#", "https://example.com/"},
                    accepted_case{" \t\n\r\v\f https://example.com/ \n", "https://example.com/"},
                    accepted_case{"\u00a0\u3000\u2028https://example.com/\u205f\u0085\u1680",
                                  "https://example.com/"},
                    accepted_case{"https://\u00fcber.example/", "https://xn--ber-goa.example/"},
                    accepted_case{"https://192.168.0.1/", "https://192.168.0.1/"},
                    accepted_case{"https://[::1]:8080/", "https://[::1]:8080/"}));

struct rejected_case {
    const char* variable;
    std::string_view message;
};
void PrintTo(const rejected_case& c, std::ostream* out) { print_escaped(c.variable, *out); }

class rejected_app_url : public testing::TestWithParam<rejected_case> {};

TEST_P(rejected_app_url, fails_with_the_message) {
    const auto& c = GetParam();
    auto url = resolve_app_url(c.variable, fallback, loopback_http::refused);
    ASSERT_FALSE(url) << url->href();
    EXPECT_EQ(url.error().message, c.message);
}

INSTANTIATE_TEST_SUITE_P(table, rejected_app_url,
                         testing::Values(
                             // The empty value is taken as given: the default is not used.
                             rejected_case{"", "relative URL without a base"},
                             rejected_case{"   ", "relative URL without a base"},
                             rejected_case{"example.com", "relative URL without a base"},
                             rejected_case{"/path", "relative URL without a base"},
                             rejected_case{"https://", "empty host"},
                             rejected_case{"https://example.com:65536/", "invalid port number"},
                             rejected_case{"https://example.com:8x/", "invalid port number"},
                             rejected_case{"https://xn--a.\u00df/",
                                           "invalid international domain name"},
                             rejected_case{"https://1.2.3.256/", "invalid IPv4 address"},
                             rejected_case{"https://[::1/", "invalid IPv6 address"},
                             rejected_case{"https://exa<mple.com/", "invalid domain character"},
                             rejected_case{"http://example.com/", https_required_message},
                             rejected_case{"http://localhost:8080/", https_required_message},
                             rejected_case{"http://127.0.0.1/", https_required_message},
                             rejected_case{"ftp://example.com/", https_required_message},
                             rejected_case{"file:///etc/passwd", https_required_message},
                             rejected_case{"mailto:someone@example.com", https_required_message},
                             rejected_case{"example.com:8080", https_required_message}));

TEST(app_url_loopback_http, development_builds_accept_loopback_hosts_only) {
    for (const char* accepted : {"http://localhost:3000/app?x", "http://127.0.0.1/",
                                 "http://[::1]:8080/", "HTTP://LOCALHOST/"}) {
        auto url = resolve_app_url(accepted, fallback, loopback_http::accepted);
        ASSERT_TRUE(url) << accepted << ": " << url.error().message;
        EXPECT_EQ(url->pathname(), "/");
        EXPECT_FALSE(url->has_query());
    }
    // User information would keep the startup page from going there.
    for (const char* refused : {"http://example.com/", "http://localhost.example.com/",
                                "http://127.0.0.2/", "ws://localhost/", "http://u@localhost:3000/",
                                "http://u:p@127.0.0.1/", "http://:p@[::1]/"}) {
        auto url = resolve_app_url(refused, fallback, loopback_http::accepted);
        ASSERT_FALSE(url) << refused;
        EXPECT_EQ(url.error().message, https_required_message);
    }
}

}  // namespace
}  // namespace quolvex
