#pragma once

// The operating system's random source, for the page nonces and the invocation
// key.

#include <cstddef>
#include <span>

#include "result.h"

namespace quolvex {

// Fills `bytes` from getrandom, waiting for the pool at start-up and reading on
// after an interruption; fails with the system's reason otherwise.
[[nodiscard]] status fill_random(std::span<std::byte> bytes);

}  // namespace quolvex
