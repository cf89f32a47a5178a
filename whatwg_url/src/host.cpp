// Host parsing and "domain to ASCII".
#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "internal.h"

namespace whatwg::detail {
namespace {

// https://url.spec.whatwg.org/#forbidden-host-code-point
constexpr bool is_forbidden_host_code_point(unsigned char c) noexcept {
    switch (c) {
        case 0x00:
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|': return true;
        default: return false;
    }
}

// https://url.spec.whatwg.org/#forbidden-domain-code-point
constexpr bool is_forbidden_domain_code_point(unsigned char c) noexcept {
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// UTS #46 errors that "domain to ASCII" does not count: CheckHyphens=false
// and VerifyDnsLength=false. ICU always checks both, so they are masked here.
constexpr std::uint32_t ignored_idna_errors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4 |
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

struct uidna_closer {
    void operator()(UIDNA* idna) const noexcept { uidna_close(idna); }
};

const UIDNA* uts46() noexcept {
    static const std::unique_ptr<UIDNA, uidna_closer> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* idna =
            uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                            &status);
        return std::unique_ptr<UIDNA, uidna_closer>(U_SUCCESS(status) ? idna : nullptr);
    }();
    return instance.get();
}

// Workaround: ICU 72 (Debian 12) carries the UTS #46 mapping data of Unicode
// 15.0. UTS #46 15.1 changed a few code points, which the vectors follow: ẞ now
// maps to ß, some capitals that were disallowed for IDNA2003's sake now map to
// their small letters, five CJK compatibility ideographs map to their canonical
// form, and U+180E and U+206A..U+206F are ignored. This remaps them before ICU
// sees the domain; drop it once the build requires ICU 74 or later.
std::optional<char32_t> uts46_15_1_change(char32_t c) noexcept {
    constexpr char32_t ignored = 0xFFFFFFFF;
    switch (c) {
        case 0x1E9E: return 0x00DF;
        case 0x04C0: return 0x04CF;
        case 0x10C7: return 0x2D27;
        case 0x10CD: return 0x2D2D;
        case 0x2132: return 0x214E;
        case 0x2183: return 0x2184;
        case 0x2F868: return 0x36FC;
        case 0x2F874: return 0x5F53;
        case 0x2F91F: return 0x243AB;
        case 0x2F95F: return 0x7AEE;
        case 0x2F9BF: return 0x45D7;
        case 0x180E: return ignored;
        default: break;
    }
    if (c >= 0x10A0 && c <= 0x10C5) return c - 0x10A0 + 0x2D00;
    if (c >= 0x206A && c <= 0x206F) return ignored;
    return std::nullopt;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Returns true and fills `out` when `domain` holds a code point that changed.
bool apply_uts46_15_1_changes(std::string_view domain, std::string& out) {
    bool changed = false;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < domain.size();) {
        const auto lead = static_cast<unsigned char>(domain[i]);
        std::size_t length = lead < 0x80    ? 1
                             : lead >= 0xF0 ? 4
                             : lead >= 0xE0 ? 3
                             : lead >= 0xC0 ? 2
                                            : 1;
        if (length == 1 || i + length > domain.size()) {
            ++i;
            continue;
        }
        char32_t c = lead & (0x3F >> (length - 1));
        bool valid = true;
        for (std::size_t k = 1; k < length; ++k) {
            const auto trail = static_cast<unsigned char>(domain[i + k]);
            valid = valid && (trail & 0xC0) == 0x80;
            c = (c << 6) | (trail & 0x3F);
        }
        if (const auto replacement = valid ? uts46_15_1_change(c) : std::nullopt) {
            if (!changed) out.clear();
            changed = true;
            out.append(domain.substr(copied, i - copied));
            if (*replacement != 0xFFFFFFFF) append_utf8(out, *replacement);
            copied = i + length;
        }
        i += valid ? length : 1;
    }
    if (changed) out.append(domain.substr(copied));
    return changed;
}

bool uts46_to_ascii(std::string_view domain, std::string& out) {
    std::string remapped;
    if (apply_uts46_15_1_changes(domain, remapped)) domain = remapped;
    const UIDNA* idna = uts46();
    if (idna == nullptr ||
        domain.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 4)) {
        return false;
    }
    out.resize(std::max<std::size_t>(domain.size() * 2, 64));
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t length =
            uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                   out.data(), static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(length));
            continue;
        }
        if (U_FAILURE(status) || (info.errors & ~ignored_idna_errors) != 0) return false;
        out.resize(static_cast<std::size_t>(length));
        return true;
    }
    return false;
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
result<host_result> opaque_host_parser(std::string_view input) {
    for (char c : input) {
        if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
            return failure::host_invalid_code_point;
        }
    }
    host_result host{true, {}, parse_error{}, input.empty() ? host_kind::empty : host_kind::opaque};
    append_encoded(host.host, input, encode_set::c0_control);
    return host;
}

// For each byte of a host that the fast path can take as it is: the byte after
// ASCII lowercasing; 0 for the bytes that need the full algorithm ('%' for
// percent-decoding, non-ASCII for UTS #46) or that fail it (forbidden domain
// code points).
constexpr std::array<char, 256> make_plain_domain_bytes() {
    std::array<char, 256> table{};
    for (unsigned b = 0; b < 0x80; ++b) {
        if (!is_forbidden_domain_code_point(static_cast<unsigned char>(b))) {
            table[b] = to_lower(static_cast<char>(b));
        }
    }
    return table;
}
inline constexpr std::array<char, 256> plain_domain_bytes = make_plain_domain_bytes();

// The host parser's result for a domain of plain ASCII: what percent-decoding,
// domain to ASCII (lowercasing only, as for any ASCII domain) and the check for
// forbidden domain code points give, done in one pass. nullopt when `input`
// needs the full algorithm.
std::optional<std::string> lowercase_plain_domain(std::string_view input) {
    if (input.empty()) return std::nullopt;
    std::string out(input.size(), '\0');
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char lowered = plain_domain_bytes[static_cast<unsigned char>(input[i])];
        if (lowered == 0) return std::nullopt;
        out[i] = lowered;
    }
    return out;
}

// The host parser's last steps for a valid ASCII domain.
result<host_result> domain_or_ipv4(std::string ascii_domain) {
    // 8. If asciiDomain ends in a number, then return the result of IPv4 parsing asciiDomain.
    if (ends_in_a_number(ascii_domain)) {
        auto address = ipv4_parser(ascii_domain);
        if (!address) return address.error();
        return host_result{true, serialize_ipv4(*address), parse_error{}, host_kind::ipv4};
    }
    // 9. Return asciiDomain.
    return host_result{true, std::move(ascii_domain), parse_error{}, host_kind::domain};
}

}  // namespace

// https://url.spec.whatwg.org/#concept-domain-to-ascii
// Called with beStrict = false and a domain that is already percent-decoded.
result<std::string> domain_to_ascii_impl(std::string_view domain) {
    const bool ascii = std::all_of(domain.begin(), domain.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string out;
    if (ascii) {
        // For an ASCII domain, UTS #46 with UseSTD3ASCIIRules=false maps only the
        // upper-case letters; labels that already are ASCII ("xn--" ones included)
        // are taken as they are, so ICU is not needed.
        out.resize(domain.size());
        std::transform(domain.begin(), domain.end(), out.begin(), to_lower);
    } else if (!uts46_to_ascii(domain, out)) {
        return failure::domain_to_ascii;
    }
    // "If result is the empty string, domain-to-ASCII validation error, return failure."
    if (out.empty()) return failure::domain_to_ascii;
    return out;
}

// https://url.spec.whatwg.org/#concept-host-parser
result<host_result> host_parser(std::string_view input, bool is_opaque) {
    // 1. If input starts with U+005B ([), then: if input does not end with
    //    U+005D (]), IPv6-unclosed validation error, return failure.
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return failure::ipv6_unclosed;
        auto address = ipv6_parser(input.substr(1, input.size() - 2));
        if (!address) return address.error();
        return host_result{true, serialize_ipv6(*address), parse_error{}, host_kind::ipv6};
    }
    // 2. If isOpaque is true, then return the result of opaque-host parsing input.
    if (is_opaque) return opaque_host_parser(input);
    // Most hosts are ASCII domains with nothing to decode or map.
    if (auto plain = lowercase_plain_domain(input)) return domain_or_ipv4(std::move(*plain));
    // 4-5. Let domain be the result of running UTF-8 decode without BOM on the
    //      percent-decoding of input; let asciiDomain be domain to ASCII of it.
    //      Invalid UTF-8 reaches ICU as is, which fails it like U+FFFD.
    const std::string domain =
        input.find('%') == std::string_view::npos ? std::string(input) : percent_decode(input);
    auto ascii_domain = domain_to_ascii_impl(domain);
    if (!ascii_domain) return ascii_domain.error();
    // 7. If asciiDomain contains a forbidden domain code point, domain-invalid-code-point
    //    validation error, return failure.
    for (char c : *ascii_domain) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
            return failure::domain_invalid_code_point;
        }
    }
    return domain_or_ipv4(std::move(*ascii_domain));
}

std::optional<whatwg::host_kind> append_special_host(std::string& out, std::string_view input) {
    const std::size_t start = out.size();
    if (!input.empty()) {
        // A plain ASCII domain is lowercased in place, as host_parser would.
        out.resize(start + input.size());
        std::size_t i = 0;
        for (; i < input.size(); ++i) {
            const char lowered = plain_domain_bytes[static_cast<unsigned char>(input[i])];
            if (lowered == 0) break;
            out[start + i] = lowered;
        }
        if (i == input.size()) {
            const std::string_view domain(out.data() + start, input.size());
            if (!ends_in_a_number(domain)) return host_kind::domain;
            const auto address = ipv4_parser(domain);
            out.resize(start);
            if (!address) return std::nullopt;
            out += serialize_ipv4(*address);
            return host_kind::ipv4;
        }
        out.resize(start);
    }
    auto host = host_parser(input, false);
    if (!host) return std::nullopt;
    out += (*host).host;
    return (*host).kind;
}

}  // namespace whatwg::detail

namespace whatwg {

host_result parse_host(std::string_view input, bool special) {
    auto host = detail::host_parser(input, !special);
    if (!host) return host_result{false, {}, detail::to_parse_error(host.error()), host_kind::none};
    return std::move(*host);
}

host_result domain_to_ascii(std::string_view domain) {
    auto ascii = detail::domain_to_ascii_impl(domain);
    if (!ascii)
        return host_result{false, {}, detail::to_parse_error(ascii.error()), host_kind::none};
    return host_result{true, std::move(*ascii), parse_error{}, host_kind::domain};
}

}  // namespace whatwg
