#include <gtest/gtest.h>

#include "initialization_script.h"
#include "json_string_literal.h"

namespace quolvex {
namespace {

TEST(JsonStringLiteral, EscapesOnlyQuotesReverseSolidusAndControls) {
    struct literal_case {
        std::string_view text, literal;
    };
    const literal_case cases[] = {
        {"", R"("")"},
        {"https://a.test/", R"("https://a.test/")"},  // the solidus stays
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string_view("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
        {"\x1b", R"("\u001b")"},
        {"\u00fc\u2028\U0001F600", "\"\u00fc\u2028\U0001F600\""},  // non-ASCII unchanged
    };
    for (const auto& c : cases) EXPECT_EQ(json_string_literal(c.text), c.literal) << c.text;
}

whatwg::url parsed(std::string_view text) {
    auto url = whatwg::parse(text);
    EXPECT_TRUE(url) << text;
    return std::move(url).value();
}

TEST(InitializationScript, CarriesTheUrlAndHostAsLiterals) {
    auto script = initialization_script(parsed("https://WWW.App.Example.com:8443/"));
    ASSERT_TRUE(script) << script.error().message;
    const std::string& text = script.value();
    EXPECT_NE(text.find("value: \"https://www.app.example.com:8443/\""), std::string::npos);
    EXPECT_NE(text.find("(\"www.app.example.com\" || '')"), std::string::npos);
    EXPECT_EQ(text.find('@'), std::string::npos) << "an insertion point was left unfilled";
    // The four statements, in order.
    const auto desktop = text.find("'__QUOLVEX_DESKTOP__'");
    const auto target = text.find("'__QUOLVEX_TARGET_URL__'");
    const auto loaded = text.find("'DOMContentLoaded'");
    const auto click = text.find("document.addEventListener('click'");
    EXPECT_LT(desktop, target);
    EXPECT_LT(target, loaded);
    EXPECT_LT(loaded, click);
    EXPECT_NE(click, std::string::npos);
}

// Found by init_script_fuzz: a slot's text inside the URL took the later slot's value.
TEST(InitializationScript, SlotTextInsideTheUrlIsLeftAsItIs) {
    for (std::string_view url :
         {"https://a.test/@APP_HOST@", "https://a.test/@APP_URL@@APP_HOST@"}) {
        auto script = initialization_script(parsed(url));
        ASSERT_TRUE(script) << script.error().message;
        const std::string& text = script.value();
        EXPECT_NE(text.find("value: " + json_string_literal(url)), std::string::npos) << url;
        EXPECT_NE(text.find("(\"a.test\" || '')"), std::string::npos) << url;
    }
}

TEST(InitializationScript, KeepsIpv6BracketsInTheHost) {
    auto script = initialization_script(parsed("https://[2001:db8::1]/"));
    ASSERT_TRUE(script);
    EXPECT_NE(script.value().find("(\"[2001:db8::1]\" || '')"), std::string::npos);
}

TEST(InitializationScript, RefusesAnApplicationUrlWithoutHost) {
    auto script = initialization_script(parsed("mailto:someone@example.com"));
    ASSERT_FALSE(script);
    EXPECT_EQ(script.error().kind, error_kind::invalid_input);
    EXPECT_EQ(script.error().message, "application URL has no host");
}

}  // namespace
}  // namespace quolvex
