// IPv4 and IPv6 address parsing and serialisation.
#include <algorithm>
#include <charconv>

#include "internal.h"

namespace whatwg::detail {
namespace {

// Turns IPv4 and IPv6 text into numbers and writes them back in normal form. ipv4_number_parser
// reads one dotted part and serves two callers: ends_in_a_number, which decides whether a domain
// has to be an address, and ipv4_parser, which then combines the parts. The host code asks
// ends_in_a_number first, so a domain that passes it either parses as IPv4 or is an error. The
// IPv6 parser expects text without its brackets, while serialize_ipv6 writes them. Nothing here
// keeps state between calls.
struct ipv4_number {
    std::uint64_t value = 0;  // saturates above 2^32
};

// https://url.spec.whatwg.org/#ipv4-number-parser
std::optional<ipv4_number> ipv4_number_parser(std::string_view input) noexcept {
    if (input.empty()) return std::nullopt;
    unsigned radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    // Only a bare "0x" or "0X" gets here, and it counts as zero. A lone "0" is too short for
    // either prefix and is read as decimal.
    if (input.empty()) return ipv4_number{0};
    ipv4_number number;
    for (char c : input) {
        unsigned digit;
        if (is_ascii_digit(c)) {
            digit = static_cast<unsigned>(c - '0');
        } else if (radix == 16 && is_ascii_hex_digit(c)) {
            digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
        } else {
            return std::nullopt;
        }
        // Rejects 8 and 9 in an octal part, so "08" is not a number here.
        if (digit >= radix) return std::nullopt;
        // Anything above 2^32 fails later, so the value only has to stay above it.
        number.value =
            std::min<std::uint64_t>(number.value * radix + digit, std::uint64_t{1} << 40);
    }
    return number;
}

}  // namespace

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view input) noexcept {
    if (input.empty()) return false;
    if (input.back() == '.') {
        input.remove_suffix(1);
        // A single empty part: "."
        if (input.empty()) return false;
    }
    const auto dot = input.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) return true;
    return ipv4_number_parser(last).has_value();
}

// https://url.spec.whatwg.org/#concept-ipv4-parser
result<std::uint32_t> ipv4_parser(std::string_view input) {
    // "If the last item in parts is the empty string ... remove the last item."
    if (!input.empty() && input.back() == '.' && input.size() > 1) input.remove_suffix(1);
    std::array<std::uint64_t, 4> numbers{};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const auto dot = input.find('.', start);
        const auto part = input.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // Tested before the part is parsed, so a fifth part gives this failure whatever it
        // contains, and numbers is never written past its end.
        if (count == 4) return failure::ipv4_too_many_parts;
        const auto number = ipv4_number_parser(part);
        if (!number) return failure::ipv4_non_numeric_part;
        numbers[count++] = number->value;
        // Leaving only after a part has been stored means count is at least 1 below, so count - 1
        // cannot wrap.
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255) return failure::ipv4_out_of_range_part;
    }
    const std::uint64_t last = numbers[count - 1];
    // The last part fills all the bytes the earlier ones leave: 32 bits when it stands alone, 8
    // when it is the fourth. "1.256" has 24 bits for 256 and gives 1.0.1.0. The limit can be 2^32,
    // hence the 64-bit shift.
    if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return failure::ipv4_out_of_range_part;
    std::uint64_t ipv4 = last;
    for (std::size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(ipv4);
}

// https://url.spec.whatwg.org/#concept-ipv6-parser
result<std::array<std::uint16_t, 8>> ipv6_parser(std::string_view input) {
    std::array<std::uint16_t, 8> address{};
    std::size_t piece_index = 0;
    // Index of the first piece after "::", or empty when there has been none.
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    // Gives -1 past the end, so the code can look ahead without bounds checks. Going through
    // unsigned char keeps a 0xFF byte from looking like the end.
    const auto at = [&](std::size_t i) -> int {
        return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
    };
    const auto hex = [](int c) -> unsigned {
        return c <= '9' ? static_cast<unsigned>(c - '0')
                        : static_cast<unsigned>((c | 0x20) - 'a' + 10);
    };
    const auto is_hex = [](int c) { return c >= 0 && is_ascii_hex_digit(static_cast<char>(c)); };
    const auto is_digit = [](int c) { return c >= '0' && c <= '9'; };

    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':') return failure::ipv6_invalid_compression;
        pointer += 2;
        // "::" stands for at least one zero piece, so it uses up an index.
        ++piece_index;
        compress = piece_index;
    }
    while (at(pointer) != -1) {
        if (piece_index == 8) return failure::ipv6_too_many_pieces;
        // The separator after a piece is consumed with that piece, so a colon at the top of the
        // loop is the second one of "::".
        if (at(pointer) == ':') {
            if (compress) return failure::ipv6_multiple_compression;
            ++pointer;
            ++piece_index;
            compress = piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && is_hex(at(pointer))) {
            value = value * 0x10 + hex(at(pointer));
            ++pointer;
            ++length;
        }
        if (at(pointer) == '.') {
            if (length == 0) return failure::ipv4_in_ipv6_invalid_code_point;
            // The digits just read as hex belong to a decimal number, so go back and read them
            // again.
            pointer -= length;
            // The IPv4 tail fills two pieces, so it can start at index 6 at the latest.
            if (piece_index > 6) return failure::ipv4_in_ipv6_too_many_pieces;
            int numbers_seen = 0;
            while (at(pointer) != -1) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return failure::ipv4_in_ipv6_invalid_code_point;
                    }
                }
                if (!is_digit(at(pointer))) return failure::ipv4_in_ipv6_invalid_code_point;
                while (is_digit(at(pointer))) {
                    const auto number = static_cast<unsigned>(at(pointer) - '0');
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return failure::ipv4_in_ipv6_invalid_code_point;
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    // Checked after each digit, so a long run of digits stops before the value can
                    // overflow.
                    if (*ipv4_piece > 255) return failure::ipv4_in_ipv6_out_of_range_part;
                    ++pointer;
                }
                address[piece_index] =
                    static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            if (numbers_seen != 4) return failure::ipv4_in_ipv6_too_few_parts;
            break;
        } else if (at(pointer) == ':') {
            ++pointer;
            // A single colon may not end the address. "1::" passes, because its second colon is
            // still unread here.
            if (at(pointer) == -1) return failure::ipv6_invalid_code_point;
        } else if (at(pointer) != -1) {
            return failure::ipv6_invalid_code_point;
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    // Moves the pieces read after "::" to the end, last one first, leaving zeros in the gap. For
    // "1::2", compress is 2 and piece_index 3, so one swap takes the 2 from index 2 to index 7.
    if (compress) {
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return failure::ipv6_too_few_pieces;
    }
    return address;
}

// https://url.spec.whatwg.org/#concept-ipv4-serializer
std::string serialize_ipv4(std::uint32_t address) {
    // Four numbers of at most three digits and three dots.
    char text[15];
    char* end = text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (shift != 24) *end++ = '.';
        // Each byte is at most 255, so three characters are enough and to_chars cannot fail.
        end = std::to_chars(end, end + 3, (address >> shift) & 0xFF).ptr;
    }
    return std::string(text, end);
}

// https://url.spec.whatwg.org/#concept-ipv6-serializer
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
    // "the first piece of the longest sequence of 0 pieces longer than one"
    std::optional<std::size_t> compress;
    // Starting at 1 leaves a lone zero piece uncompressed, and the strict comparison below keeps
    // the first of equally long runs: 1:0:0:2:0:0:3:4 is written as [1::2:0:0:3:4].
    std::size_t best = 1;
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < 8 && address[end] == 0) ++end;
        if (end - i > best) {
            best = end - i;
            compress = i;
        }
        i = end;
    }
    std::string out = "[";
    bool ignore0 = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0) continue;
        ignore0 = false;
        if (compress == i) {
            // Past index 0, the piece before has already written one colon, so one more completes
            // "::".
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        char text[4];
        int n = 0;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned nibble = (address[i] >> shift) & 0xF;
            // Skips leading zeros but always writes the last digit: 0x0db8 gives "db8" and 0 gives
            // "0".
            if (n == 0 && nibble == 0 && shift != 0) continue;
            text[n++] = lower_hex_digits[nibble];
        }
        out.append(text, static_cast<std::size_t>(n));
        if (i != 7) out.push_back(':');
    }
    out.push_back(']');
    return out;
}

}  // namespace whatwg::detail
