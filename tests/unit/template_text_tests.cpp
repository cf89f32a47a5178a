/*
 * Checks how fill_template replaces named slots in a text, above all where slots overlap, are
 * empty or appear inside values.
 */
#include <gtest/gtest.h>

#include <string>

#include "template_text.h"

namespace quolvex {
namespace {

TEST(template_text, every_occurrence_of_every_slot_is_filled_from_the_template_alone) {
    const struct {
        const char* label;
        std::string_view text;
        std::string expected;
    } cases[] = {
        {"no slot in the text", "plain @ text @", "plain @ text @"},
        {"every occurrence", "@A@ and @A@", "alpha and alpha"},
        {"in the order found, not the order listed", "@B@@A@", "betaalpha"},
        {"at both ends and side by side", "@A@@B@-@B@", "alphabeta-beta"},
        // A value holding a slot's text is written as it is, never filled again.
        {"values are not searched", "@C@ @A@", "@A@ @B@ alpha"},
        {"an empty value removes the slot", "[@E@]", "[]"},
        {"a partial slot stays", "@A @A@@", "@A alpha@"},
    };
    // In "@A @A@@" the first "@A" lacks its closing sign and stays, "@A@" becomes "alpha", and the
    // last "@" is left over.
    for (const auto& c : cases) {
        EXPECT_EQ(fill_template(
                      c.text, {{"@A@", "alpha"}, {"@B@", "beta"}, {"@C@", "@A@ @B@"}, {"@E@", ""}}),
                  c.expected)
            << c.label;
    }
}

TEST(template_text, an_empty_slot_name_is_never_found) {
    // An empty name would match everywhere and never advance.
    EXPECT_EQ(fill_template("abc", {{"", "x"}}), "abc");
    // The empty name is listed first and is passed over without hiding the slot after it.
    EXPECT_EQ(fill_template("a@A@c", {{"", "x"}, {"@A@", "b"}}), "abc");
}

TEST(template_text, of_two_slots_found_at_one_place_the_one_listed_first_is_written) {
    // Both names match at the start. "@A" is listed first, so "1" is written and the remaining
    // "B@" matches nothing.
    EXPECT_EQ(fill_template("@AB@", {{"@A", "1"}, {"@AB@", "2"}}), "1B@");
    // With the order reversed the whole text is one slot.
    EXPECT_EQ(fill_template("@AB@", {{"@AB@", "2"}, {"@A", "1"}}), "2");
}

}  // namespace
}  // namespace quolvex
