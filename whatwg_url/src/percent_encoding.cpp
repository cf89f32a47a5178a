// Percent-encode sets and percent-decoding.
// https://url.spec.whatwg.org/#percent-encoded-bytes
#include "internal.h"

namespace whatwg::detail {

void append_encoded(std::string& out, std::string_view input, encode_set set) {
    const auto& table = percent_encode_sets.sets[static_cast<std::size_t>(set)];
    const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t size = input.size();
    const auto in = [&](std::size_t k) -> unsigned { return table[bytes[k]]; };
    std::size_t i = 0;
    while (i < size) {
        // A run of bytes that stay as they are, looked at four at a time while
        // far from the end, is appended at once...
        std::size_t end = i;
        while (end + 4 <= size && (in(end) | in(end + 1) | in(end + 2) | in(end + 3)) == 0) {
            end += 4;
        }
        while (end < size && !table[bytes[end]]) ++end;
        if (end > i) out.append(input.substr(i, end - i));
        // ...then the bytes to encode that follow it.
        for (; end < size && table[bytes[end]]; ++end) append_encoded(out, bytes[end], set);
        i = end;
    }
}

}  // namespace whatwg::detail

namespace whatwg {

// https://url.spec.whatwg.org/#percent-decode
std::string percent_decode(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
            is_ascii_hex_digit(input[i + 2])) {
            out.push_back(static_cast<char>(hex_digit_value(input[i + 1]) * 16 +
                                            hex_digit_value(input[i + 2])));
            i += 2;
        } else {
            out.push_back(input[i]);
        }
    }
    return out;
}

}  // namespace whatwg
