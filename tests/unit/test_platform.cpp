#include "test_platform.h"

#include "window_shell.h"

namespace quolvex {

namespace test {
std::vector<std::string>& launched_uris() {
    static std::vector<std::string> uris;
    return uris;
}
}  // namespace test

void launch_default_handler(std::string_view uri) noexcept {
    test::launched_uris().emplace_back(uri);
}

// Unit tests never run the event loop.
std::unique_ptr<application_builder> default_application_builder() { return nullptr; }

}  // namespace quolvex
