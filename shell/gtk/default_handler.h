#pragma once

#include <string_view>

namespace quolvex::gtk {

// Opens `uri` with the desktop's default handler for its scheme; failures are dropped.
void launch_default_handler(std::string_view uri) noexcept;

}  // namespace quolvex::gtk
