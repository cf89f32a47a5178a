#pragma once

// UTF-8 text: one decoder for every reader in the client, validity, lossy
// decoding and trimming of Unicode white space.

#include <cstddef>
#include <string>
#include <string_view>

namespace quolvex {

inline constexpr char32_t replacement_character = 0xFFFD;

// One step of the decoder: the code point at the start of `text` and the bytes it
// took. An ill-formed sequence gives U+FFFD with `well_formed` false and takes its
// maximal subpart (at least one byte), so that the next step starts where the
// WHATWG Encoding standard's UTF-8 decoder starts over.
struct utf8_step {
    char32_t code_point = replacement_character;
    std::size_t length = 1;
    bool well_formed = false;
};

// `text` must not be empty.
utf8_step decode_utf8(std::string_view text) noexcept;

bool is_valid_utf8(std::string_view text) noexcept;

// Bytes as UTF-8 text: every ill-formed sequence becomes U+FFFD (one per maximal
// subpart, as the WHATWG Encoding standard's UTF-8 decoder does).
std::string utf8_decode_lossy(std::string_view bytes);

// Unicode's White_Space property.
bool is_white_space(char32_t c) noexcept;

// Removes characters with the Unicode White_Space property from both ends. An
// ill-formed sequence is not white space and stays, with all between it and the
// other end.
std::string_view trim_unicode_white_space(std::string_view text) noexcept;

}  // namespace quolvex
