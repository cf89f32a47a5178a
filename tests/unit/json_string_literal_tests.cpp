#include <gtest/gtest.h>

#include "json_string_literal.h"

namespace quolvex {
namespace {

TEST(json_string_literal, escapes_only_quotes_reverse_solidus_and_controls) {
    struct literal_case {
        std::string_view text, literal;
    };
    // One text starts with NUL and so needs its length, 4, spelled out. Its last byte, 0x7f, needs
    // no escape in JSON.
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

}  // namespace
}  // namespace quolvex
