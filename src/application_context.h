#pragma once

// Everything the window shell is given at start. Built once on the context
// creation thread and never changed afterwards.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "access_authority.h"
#include "app_config.h"
#include "asset_table.h"
#include "result.h"
#include "semver.h"

namespace quolvex {

struct package_info {
    std::string name;  // a copy of the product name
    semantic_version version;
    std::string_view authors;       // static text
    std::string_view description;   // static text
    std::string_view package_name;  // static text
};

// An RGBA bitmap in the executable's read-only data: rows top to bottom, 4 bytes
// a pixel (red, green, blue, alpha, straight alpha). Refers to the pixels, never
// copies them.
struct rgba_image {
    std::uint32_t width;
    std::uint32_t height;
    std::span<const std::uint8_t> rgba;
};

struct application_context {
    app_config config;
    std::shared_ptr<const asset_table> assets;
    // The application's default icon, for windows and the About dialog. The
    // context has no second, separate application icon.
    rgba_image default_icon;
    package_info package;
    // Grants nothing; holds the run's invocation key for the page bridge.
    access_authority access;
};

// Assembles the context. A failure here ends start-up; its error comes back as
// it was made.
result<application_context> create_context(asset_table assets);

// The default icon compiled into the executable.
rgba_image default_icon() noexcept;

}  // namespace quolvex
