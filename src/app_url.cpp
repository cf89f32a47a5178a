#include "app_url.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace quolvex {
namespace {

#ifndef QUOLVEX_DEFAULT_APP_URL
#error "QUOLVEX_DEFAULT_APP_URL must be defined by the build"
#endif
constexpr std::string_view compiled_in_app_url = QUOLVEX_DEFAULT_APP_URL;

constexpr std::array<char32_t, 25> white_space_code_points = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

bool is_white_space(char32_t c) noexcept {
    for (char32_t w : white_space_code_points) {
        if (w == c) return true;
    }
    return false;
}

unsigned sequence_length(unsigned char lead) noexcept {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Decodes the code point starting at `at` in valid UTF-8.
char32_t decode_at(std::string_view text, std::size_t at, unsigned length) noexcept {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    switch (length) {
        case 1: return byte(0);
        case 2: return (char32_t{byte(0)} & 0x1F) << 6 | (byte(1) & 0x3F);
        case 3: return (char32_t{byte(0)} & 0x0F) << 12 | (char32_t{byte(1)} & 0x3F) << 6 | (byte(2) & 0x3F);
        default:
            return (char32_t{byte(0)} & 0x07) << 18 | (char32_t{byte(1)} & 0x3F) << 12 |
                   (char32_t{byte(2)} & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

bool is_loopback_host(std::string_view host) noexcept {
    return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

}  // namespace

bool is_valid_utf8(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const unsigned length = sequence_length(lead);
        if (length == 0 || i + length > text.size()) return false;
        for (unsigned k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        const auto second = static_cast<unsigned char>(length > 1 ? text[i + 1] : 0);
        // Overlong three- and four-byte forms, surrogates and code points above U+10FFFF.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string_view trim_unicode_white_space(std::string_view text) noexcept {
    // Leading: walk forward code point by code point.
    std::size_t begin = 0;
    while (begin < text.size()) {
        const unsigned length = sequence_length(static_cast<unsigned char>(text[begin]));
        if (length == 0 || begin + length > text.size()) break;
        if (!is_white_space(decode_at(text, begin, length))) break;
        begin += length;
    }
    // Trailing: step back over continuation bytes to the start of the last code point.
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const unsigned length = sequence_length(static_cast<unsigned char>(text[start]));
        if (length != end - start || !is_white_space(decode_at(text, start, length))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

result<whatwg::url> resolve_app_url(const char* variable, std::string_view compiled_in_default,
                                    loopback_http http_policy) {
    std::string_view text = compiled_in_default;
    if (variable != nullptr && is_valid_utf8(variable)) text = variable;

    auto parsed = whatwg::parse(trim_unicode_white_space(text));
    if (!parsed) {
        return error{error_kind::url_parse, std::string(whatwg::message(parsed.error()))};
    }
    whatwg::url url = std::move(parsed).value();

    const bool https = url.scheme() == "https";
    // Only what the startup page goes to: a loopback host, no user information.
    const bool loopback_http_allowed = http_policy == loopback_http::accepted &&
                                       url.scheme() == "http" && is_loopback_host(url.hostname()) &&
                                       url.username().empty() && url.password().empty();
    if ((!https && !loopback_http_allowed) || !url.has_host()) {
        return error{error_kind::invalid_input, std::string(https_required_message)};
    }

    url.set_pathname("/");
    url.remove_query();
    url.remove_fragment();
    return url;
}

result<whatwg::url> configured_app_url() {
    return resolve_app_url(std::getenv("QUOLVEX_URL"), compiled_in_app_url, build_loopback_http);
}

}  // namespace quolvex
