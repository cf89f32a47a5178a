/*
 * Checks the compiled-in default icon by reading single pixels. Each table row gives a place in
 * the drawing, its coordinates and the RGBA value expected there. The parameterized test fetches
 * the icon for each row, checks its dimensions and then compares that one pixel.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>

#include "application_context.h"

namespace quolvex {
namespace {

// The icon as compiled in, sampled where the drawing is unambiguous.
struct pixel_sample {
    const char* where;
    std::uint32_t x, y;
    std::array<std::uint8_t, 4> rgba;
};
// Names the case in test listings.
void PrintTo(const pixel_sample& c, std::ostream* out) {
    std::ostream& os = *out;
    os << c.where;
}

class default_icon_sample : public testing::TestWithParam<pixel_sample> {};

TEST_P(default_icon_sample, has_the_colour_of_the_description) {
    const auto icon = default_icon();
    ASSERT_EQ(icon.width, 512u);
    ASSERT_EQ(icon.height, 512u);
    // 512 * 512 pixels of 4 bytes make 1048576. This is asserted first because the lookup below
    // has no bounds check.
    ASSERT_EQ(icon.rgba.size(), 1048576u);
    const auto& sample = GetParam();
    // Rows start at the top, without padding. For x = 29, y = 256 the offset is (256 * 512 + 29) *
    // 4 = 524404.
    const auto* pixel = &icon.rgba[(std::size_t{sample.y} * icon.width + sample.x) * 4];
    EXPECT_EQ((std::array<std::uint8_t, 4>{pixel[0], pixel[1], pixel[2], pixel[3]}), sample.rgba)
        << sample.where << " at (" << sample.x << ", " << sample.y << ")";
}

// Samples on one row pin down a border: at y = 256, x = 26 is transparent, 29 is the edge line and
// 70 the fill. Outside the square all four channels must be zero, not alpha alone.
INSTANTIATE_TEST_SUITE_P(
    table, default_icon_sample,
    testing::Values(pixel_sample{"corner outside the square", 0, 0, {0, 0, 0, 0}},
                    pixel_sample{"beyond the rounded corner", 40, 40, {0, 0, 0, 0}},
                    pixel_sample{"left of the square", 26, 256, {0, 0, 0, 0}},
                    pixel_sample{"bottom-right corner", 511, 511, {0, 0, 0, 0}},
                    pixel_sample{"left edge line", 29, 256, {0x3e, 0x3e, 0x42, 0xff}},
                    pixel_sample{"top edge line", 256, 30, {0x3e, 0x3e, 0x42, 0xff}},
                    pixel_sample{"inside the square", 70, 256, {0x1c, 0x1c, 0x1e, 0xff}},
                    pixel_sample{"inside, below the mark", 256, 420, {0x1c, 0x1c, 0x1e, 0xff}},
                    pixel_sample{"inside the Q's counter", 186, 278, {0x1c, 0x1c, 0x1e, 0xff}},
                    pixel_sample{"the Q's left stroke", 126, 278, {0xfa, 0xfa, 0xfc, 0xff}},
                    pixel_sample{"the X's crossing", 341, 278, {0xfa, 0xfa, 0xfc, 0xff}},
                    pixel_sample{"the dot's centre", 412, 412, {0x00, 0x71, 0xe3, 0xff}},
                    pixel_sample{"inside the dot", 430, 412, {0x00, 0x71, 0xe3, 0xff}},
                    pixel_sample{"beside the dot", 445, 412, {0x1c, 0x1c, 0x1e, 0xff}}));

}  // namespace
}  // namespace quolvex
