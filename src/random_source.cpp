/*
 * Loops over the kernel's random source until the caller's buffer is full, or returns the first
 * lasting error.
 */
#include "random_source.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace quolvex {

status fill_random(std::span<std::byte> bytes) {
    std::size_t filled = 0;
    // An empty span succeeds without a system call.
    while (filled < bytes.size()) {
        // A call may return fewer bytes than asked, so each pass requests only the unfilled tail.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return error{
                error_kind::platform,
                std::string("cannot read the system's random source: ") + std::strerror(errno)};
        }
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

}  // namespace quolvex
