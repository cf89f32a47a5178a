#pragma once

// The default icon's pixels, drawn at build time by tools/draw_icon.cpp and kept
// in the executable's read-only data.

#include <cstdint>
#include <span>

namespace quolvex::config_data {

inline constexpr std::uint32_t default_icon_size = 512;

// default_icon_size x default_icon_size pixels, rows top to bottom, 4 bytes a
// pixel in the order red, green, blue, alpha (straight alpha). The span refers
// to static data: hand it on, never copy it.
std::span<const std::uint8_t> default_icon_rgba() noexcept;

}  // namespace quolvex::config_data
