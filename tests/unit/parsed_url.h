#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "whatwg/url.h"

namespace quolvex {

// `text` parsed; a test that gives an address the parser refuses fails, naming it.
inline whatwg::url parsed(std::string_view text) {
    auto url = whatwg::parse(text);
    EXPECT_TRUE(url) << text;
    return std::move(url).value();
}

}  // namespace quolvex
