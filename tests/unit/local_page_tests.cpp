#include <gtest/gtest.h>

#include "local_page.h"

namespace quolvex {
namespace {

// Every part of the client (navigation, the bridge's authority, the page server,
// the failure page, the process swap) asks this one question.
TEST(local_page, is_exactly_the_one_origin) {
    const struct {
        std::string_view address;
        bool local;
    } cases[] = {
        {"quolvex://localhost", true},
        {"quolvex://localhost/failure.html?x#y", true},
        {"QUOLVEX://localhost/index.html", true},
        {"quolvex://LOCALHOST/index.html", false},
        {"quolvex://localhost:8080/index.html", false},
        {"quolvex://user@localhost/index.html", false},
        {"quolvex://localhost.evil/index.html", false},
        {"quolvex://other/index.html", false},
        {"quolvex:localhost/index.html", false},
        {"https://localhost/index.html", false},
        {"", false},
        {"quolvex://[::1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_local_page(c.address), c.local) << c.address;
}

}  // namespace
}  // namespace quolvex
