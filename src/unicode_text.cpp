#include "unicode_text.h"

namespace quolvex {

// https://encoding.spec.whatwg.org/#utf-8-decoder
utf8_step decode_utf8(std::string_view text) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead <= 0x7F) return {lead, 1, true};

    std::size_t needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    char32_t code_point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        code_point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        // Overlong forms and surrogates are excluded by the second byte's range.
        if (lead == 0xE0) lower = 0xA0;
        if (lead == 0xED) upper = 0x9F;
        needed = 2;
        code_point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        // As are overlong forms and code points above U+10FFFF.
        if (lead == 0xF0) lower = 0x90;
        if (lead == 0xF4) upper = 0x8F;
        needed = 3;
        code_point = lead & 0x07u;
    } else {
        return {};
    }
    for (std::size_t i = 1; i <= needed; ++i) {
        // "Restore byte to ioQueue": a byte out of range starts the next step.
        if (i >= text.size() || byte(i) < lower || byte(i) > upper) {
            return {replacement_character, i, false};
        }
        lower = 0x80;
        upper = 0xBF;
        code_point = (code_point << 6) | (byte(i) & 0x3Fu);
    }
    return {code_point, needed + 1, true};
}

bool is_valid_utf8(std::string_view text) noexcept {
    while (!text.empty()) {
        const utf8_step step = decode_utf8(text);
        if (!step.well_formed) return false;
        text.remove_prefix(step.length);
    }
    return true;
}

std::string utf8_decode_lossy(std::string_view bytes) {
    constexpr std::string_view encoded_replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const utf8_step step = decode_utf8(bytes);
        if (step.well_formed) {
            out.append(bytes.substr(0, step.length));
        } else {
            out.append(encoded_replacement);
        }
        bytes.remove_prefix(step.length);
    }
    return out;
}

bool is_white_space(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view text) noexcept {
    // One forward pass: the start is the first code point that is not white
    // space, the end follows the last one.
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t at = 0; at < text.size();) {
        const utf8_step step = decode_utf8(text.substr(at));
        if (!step.well_formed || !is_white_space(step.code_point)) {
            if (begin == text.size()) begin = at;
            end = at + step.length;
        }
        at += step.length;
    }
    return begin < end ? text.substr(begin, end - begin) : text.substr(text.size());
}

}  // namespace quolvex
