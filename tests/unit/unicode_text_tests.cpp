/*
 * Checks the UTF-8 helpers on well-formed and ill-formed input: lossy decoding, validation and
 * trimming of white space.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "unicode_text.h"

namespace quolvex {
namespace {

// The bytes E2 80 begin a valid sequence, so together they give one U+FFFD (EF BF BD). C0 can
// begin none and A0 may not follow ED, so there each byte gets its own.
TEST(unicode_text, lossy_decoding_replaces_each_maximal_subpart) {
    // Some literals are split because a hex escape takes every hex digit after it: "\xFFb" would
    // read the b as part of the number.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"\xD0\x9F\xE2\x80\xA6\xF0\x9F\x98\x80", "\xD0\x9F\xE2\x80\xA6\xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x80", "\xEF\xBF\xBD"},
        {"\xE2\x80"
         "A",
         "\xEF\xBF\xBD"
         "A"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
    };
    for (const auto& [input, expected] : cases) {
        // PrintToString writes ill-formed bytes as escapes, which keeps the failure message
        // readable.
        EXPECT_EQ(utf8_decode_lossy(input), expected) << ::testing::PrintToString(input);
    }
}

TEST(unicode_text, validity) {
    EXPECT_TRUE(is_valid_utf8("\u00fc\U0001F600"));
    EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));          // overlong
    EXPECT_FALSE(is_valid_utf8("\xe0\x80\xaf"));      // overlong, three bytes
    EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));      // surrogate
    EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(is_valid_utf8("\xe2\x82"));          // truncated
}

// Trimming stops at the first sequence that is not white space, even an ill-formed one: after the
// tab, the cut-off E2 80 stays and so does the space behind it. In the last row U+2029 goes but
// the stray 80 remains.
TEST(unicode_text, trims_only_unicode_white_space_at_the_ends) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\u3000 a\u00a0b \u2029", "a\u00a0b"},
        {"\u200b", "\u200b"},  // zero width space is not White_Space
        {" \u00a0 ", ""},
        {"\u0085\u1680\u205f", ""},
        // Ill-formed sequences are not white space, overlong forms of a space included.
        {" \xC0\xA0 ", "\xC0\xA0"},
        {"\t\xE2\x80 x\u2028", "\xE2\x80 x"},
        {"\u2029\x80", "\x80"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(trim_unicode_white_space(input), expected) << ::testing::PrintToString(input);
    }
}

}  // namespace
}  // namespace quolvex
