#include <gtest/gtest.h>

#include <ostream>

#include "navigation.h"
#include "test_platform.h"

namespace quolvex {
namespace {

whatwg::url parsed(std::string_view text) {
    auto url = whatwg::parse(text);
    EXPECT_TRUE(url) << text;
    return std::move(url).value();
}

struct navigation_case {
    std::string_view app;
    std::string_view target;
    bool internal;
};
// Names the case in test listings.
void PrintTo(const navigation_case& c, std::ostream* out) {
    std::ostream& os = *out;
    os << c.target;
}

class InternalNavigation : public testing::TestWithParam<navigation_case> {};

TEST_P(InternalNavigation, Decides) {
    const auto& c = GetParam();
    EXPECT_EQ(is_internal_navigation(parsed(c.target), parsed(c.app)), c.internal)
        << c.target << " in " << c.app;
}

constexpr std::string_view app = "https://app.example.com/";
constexpr std::string_view www_app = "https://www.app.example.com/";

INSTANTIATE_TEST_SUITE_P(
    Table, InternalNavigation,
    testing::Values(
        navigation_case{app, "about:blank", true},
        navigation_case{app, "ABOUT:BLANK", true},
        navigation_case{app, "about:blank#top", false},
        navigation_case{app, "about:blank?x", false},
        navigation_case{app, "about:srcdoc", false},
        navigation_case{app, "quolvex://localhost", true},
        navigation_case{app, "quolvex://localhost/bootstrap.js?x", true},
        navigation_case{app, "quolvex://elsewhere/", true},
        navigation_case{app, "http://quolvex.localhost/index.html", true},
        navigation_case{app, "https://quolvex.localhost/", true},
        navigation_case{app, "https://app.example.com/deep/path?q#f", true},
        navigation_case{app, "https://APP.Example.com/", true},
        navigation_case{app, "https://app.example.com:8443/", true},
        navigation_case{app, "https://user:pw@app.example.com/", true},
        navigation_case{app, "https://www.app.example.com/", true},
        navigation_case{www_app, "https://app.example.com/", true},
        navigation_case{app, "https://www.www.app.example.com/", false},
        navigation_case{"https://www.www.app.example.com/", "https://app.example.com/", false},
        navigation_case{"https://www.www.app.example.com/", "https://www.app.example.com/", false},
        navigation_case{"https://www.www.app.example.com/", "https://www.www.app.example.com/", true},
        navigation_case{app, "https://sub.app.example.com/", false},
        navigation_case{app, "https://example.com/", false},
        navigation_case{app, "https://app.example.com.evil.test/", false},
        navigation_case{app, "http://app.example.com/", false},
        navigation_case{app, "wss://app.example.com/", false},
        navigation_case{app, "mailto:someone@app.example.com", false},
        navigation_case{app, "tel:+123456", false},
        navigation_case{app, "data:text/html,hi", false},
        navigation_case{app, "blob:https://app.example.com/0b7d", false},
        navigation_case{app, "file:///etc/passwd", false},
        navigation_case{app, "javascript:alert(1)", false},
        navigation_case{"https://[::1]/", "https://[::1]:9000/x", true},
        navigation_case{"https://192.168.0.1/", "https://192.168.0.1/", true},
        navigation_case{"https://192.168.0.1/", "https://192.168.0.2/", false},
        // An application URL without a host keeps only rules 1 to 3.
        navigation_case{"mailto:x@y.z", "https://app.example.com/", false},
        navigation_case{"mailto:x@y.z", "about:blank", true},
        navigation_case{"mailto:x@y.z", "quolvex://localhost/", true}));

class Handover : public testing::Test {
protected:
    void SetUp() override { test::launched_uris().clear(); }
};

TEST_F(Handover, OnlyWebAndMailAddressesReachTheSystem) {
    for (auto text : {"https://a.test/x", "http://b.test/", "mailto:c@d.test", "tel:123",
                      "data:,x", "file:///tmp/x", "ftp://e.test/", "javascript:void(0)"}) {
        open_in_system_browser(parsed(text));
    }
    EXPECT_EQ(test::launched_uris(),
              (std::vector<std::string>{"https://a.test/x", "http://b.test/", "mailto:c@d.test"}));
}

TEST_F(Handover, TheNavigationHandlerCancelsAndHandsOverExternalTargets) {
    auto handler = make_navigation_handler(parsed(app));
    EXPECT_TRUE(handler(parsed("https://www.app.example.com/next")));
    EXPECT_TRUE(handler(parsed("quolvex://localhost/")));
    EXPECT_FALSE(handler(parsed("https://other.test/page")));
    EXPECT_FALSE(handler(parsed("tel:123")));
    EXPECT_FALSE(handler(parsed("mailto:a@b.test")));
    EXPECT_EQ(test::launched_uris(),
              (std::vector<std::string>{"https://other.test/page", "mailto:a@b.test"}));
}

TEST_F(Handover, TheNewWindowHandlerRefusesAlwaysAndHandsOverEvenTheAppHost) {
    auto handler = make_new_window_handler();
    EXPECT_EQ(handler(parsed("https://app.example.com/x"), {}), new_window_answer::deny);
    EXPECT_EQ(handler(parsed("about:blank"), {}), new_window_answer::deny);
    EXPECT_EQ(handler(parsed("data:,x"), {}), new_window_answer::deny);
    EXPECT_EQ(test::launched_uris(), (std::vector<std::string>{"https://app.example.com/x"}));
}

}  // namespace
}  // namespace quolvex
