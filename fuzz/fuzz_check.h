#pragma once

// What every fuzz target of the client shares: a property check that names the
// broken property and the input, then aborts so that libFuzzer keeps the input.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quolvex::fuzz {

// The first `take` bytes of the input, removed from it; fewer at its end.
inline std::string_view take(std::string_view& input, std::size_t count) {
    const std::string_view part = input.substr(0, count);
    input.remove_prefix(part.size());
    return part;
}

// One byte of the input as a small number, 0 when the input is used up.
inline unsigned char take_byte(std::string_view& input) {
    if (input.empty()) return 0;
    const auto byte = static_cast<unsigned char>(input.front());
    input.remove_prefix(1);
    return byte;
}

// The input split at the first NUL byte: the text before it, and the rest.
inline std::string_view take_field(std::string_view& input) {
    const std::size_t end = input.find('\0');
    const std::string_view field = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return field;
}

inline std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    return out;
}

// Taken before main, while standard error is still open.
inline const int report_fd = dup(2);

[[noreturn]] inline void fail(std::string_view property, std::string_view detail) {
    // Written with write(2) on the descriptor libFuzzer reports on, so that
    // -close_fd_mask=2 (which silences the code under test) keeps this line.
    std::string line =
        "property broken: " + std::string(property) + "\n  " + printable(detail) + "\n";
    [[maybe_unused]] const auto written =
        write(report_fd >= 0 ? report_fd : 2, line.data(), line.size());
    std::abort();
}

inline void check(bool holds, std::string_view property, std::string_view detail = {}) {
    if (!holds) fail(property, detail);
}

}  // namespace quolvex::fuzz
