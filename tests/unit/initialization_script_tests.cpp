/*
 * Checks the text of the JavaScript generated for the application URL, without running it. The URL
 * and its host are put into marked slots as JSON string literals, and the statements must come in
 * a fixed order. A URL without a host gives an error instead of a script.
 */
#include <gtest/gtest.h>

#include "initialization_script.h"
#include "json_string_literal.h"
#include "parsed_url.h"

namespace quolvex {
namespace {

TEST(initialization_script, carries_the_url_and_host_as_literals) {
    auto script = initialization_script(parsed("https://WWW.App.Example.com:8443/"));
    ASSERT_TRUE(script) << script.error().message;
    const std::string& text = script.value();
    // The parsed form is inserted, so the host is in lower case. Port 8443 stays in the URL but is
    // left out of the host below.
    EXPECT_NE(text.find("value: \"https://www.app.example.com:8443/\""), std::string::npos);
    EXPECT_NE(text.find("(\"www.app.example.com\" || '')"), std::string::npos);
    // This works only because the URL used here has no @ of its own.
    EXPECT_EQ(text.find('@'), std::string::npos) << "an insertion point was left unfilled";
    // The four statements, in order.
    const auto desktop = text.find("'__QUOLVEX_DESKTOP__'");
    const auto target = text.find("'__QUOLVEX_TARGET_URL__'");
    const auto loaded = text.find("'DOMContentLoaded'");
    const auto click = text.find("document.addEventListener('click'");
    EXPECT_LT(desktop, target);
    EXPECT_LT(target, loaded);
    EXPECT_LT(loaded, click);
    // A missing text gives npos, the largest value, so the comparisons above would still pass if
    // the click listener were absent. The other three cannot be npos, as each is less than
    // something.
    EXPECT_NE(click, std::string::npos);
}

// Found by init_script_fuzz: a slot's text inside the URL took the later slot's value.
TEST(initialization_script, slot_text_inside_the_url_is_left_as_it_is) {
    for (std::string_view url :
         {"https://a.test/@APP_HOST@", "https://a.test/@APP_URL@@APP_HOST@"}) {
        auto script = initialization_script(parsed(url));
        ASSERT_TRUE(script) << script.error().message;
        const std::string& text = script.value();
        EXPECT_NE(text.find("value: " + json_string_literal(url)), std::string::npos) << url;
        EXPECT_NE(text.find("(\"a.test\" || '')"), std::string::npos) << url;
    }
}

TEST(initialization_script, keeps_ipv6_brackets_in_the_host) {
    auto script = initialization_script(parsed("https://[2001:db8::1]/"));
    ASSERT_TRUE(script);
    EXPECT_NE(script.value().find("(\"[2001:db8::1]\" || '')"), std::string::npos);
}

TEST(initialization_script, refuses_an_application_url_without_host) {
    // A mailto address is a valid URL, so it is the missing host that is refused here, not the
    // syntax.
    auto script = initialization_script(parsed("mailto:someone@example.com"));
    ASSERT_FALSE(script);
    EXPECT_EQ(script.error().kind, error_kind::invalid_input);
    EXPECT_EQ(script.error().message, "application URL has no host");
}

}  // namespace
}  // namespace quolvex
