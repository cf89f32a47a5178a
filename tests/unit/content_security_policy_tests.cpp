/*
 * Checks that a policy is parsed into directives with their values and written back in one tidy
 * form.
 */
#include <gtest/gtest.h>

#include "content_security_policy.h"

namespace quolvex {
namespace {

constexpr std::string_view configured_policy =
    "default-src 'self'; style-src 'self'; img-src 'self' data:; script-src 'self'";

TEST(content_security_policy, parse_trims_splits_and_lets_later_directives_win) {
    const csp_policy policy = parse_csp(
        "  default-src 'self' ;;img-src a b; \tdefault-src 'none' data: "
        ";upgrade-insecure-requests");
    EXPECT_EQ(policy, (csp_policy{{"default-src", {"'none'", "data:"}},
                                  {"img-src", {"a", "b"}},
                                  {"upgrade-insecure-requests", {}}}));
    EXPECT_EQ(write_csp(policy),
              "default-src 'none' data:; img-src a b; upgrade-insecure-requests");
    // These directives are not in alphabetical order, so getting the same text back also shows
    // that they keep the order in which they came.
    EXPECT_EQ(write_csp(parse_csp(configured_policy)), configured_policy);
}

}  // namespace
}  // namespace quolvex
