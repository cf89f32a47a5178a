#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "random_source.h"

namespace quolvex {
namespace {

bool all_zero(std::span<const std::byte> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; });
}

TEST(random_source, two_draws_differ_and_neither_is_left_empty) {
    std::array<std::byte, 32> first{}, second{};
    ASSERT_TRUE(fill_random(first));
    ASSERT_TRUE(fill_random(second));
    // Each check fails by chance with odds of 2^-256.
    EXPECT_FALSE(all_zero(first));
    EXPECT_FALSE(all_zero(second));
    EXPECT_NE(first, second);
}

// A long request of no round length is filled to its last byte, not to the first
// block or page of it.
TEST(random_source, a_long_request_is_filled_to_its_end) {
    std::vector<std::byte> bytes((std::size_t{1} << 20) + 7);
    ASSERT_TRUE(fill_random(bytes));
    EXPECT_FALSE(all_zero(std::span(bytes).last(32)));
}

TEST(random_source, an_empty_request_succeeds) { EXPECT_TRUE(fill_random({})); }

}  // namespace
}  // namespace quolvex
