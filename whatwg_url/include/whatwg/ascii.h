// ASCII code points and bytes as the WHATWG Infra standard names them, for the
// parser and for its users, so that no one keeps a copy of their own.
// https://infra.spec.whatwg.org/#ascii-code-point
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace whatwg {

constexpr bool is_ascii_alpha(char c) noexcept { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_hex_digit(char c) noexcept {
    return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// The value of an ASCII hex digit; meaningless for any other byte.
constexpr int hex_digit_value(char c) noexcept {
    return is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Digits for writing a nibble: percent-encoding uses the upper-case ones, the
// IPv6 serializer and JSON escapes the lower-case ones.
inline constexpr char upper_hex_digits[] = "0123456789ABCDEF";
inline constexpr char lower_hex_digits[] = "0123456789abcdef";

constexpr char to_lower(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
}

// https://infra.spec.whatwg.org/#ascii-lowercase
inline std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = to_lower(c);
    return out;
}

// https://infra.spec.whatwg.org/#ascii-case-insensitive
constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_lower(a[i]) != to_lower(b[i])) return false;
    }
    return true;
}

}  // namespace whatwg
