/*
 * Builds the literal in one pass over the bytes, between two quotation marks.
 */
#include "json_string_literal.h"

#include "whatwg/ascii.h"

namespace quolvex {

std::string json_string_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // Where char is signed, the bytes of a non-ASCII character are negative; without
                // the cast they would pass as control characters.
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out.push_back(whatwg::lower_hex_digits[(c >> 4) & 0xF]);
                    out.push_back(whatwg::lower_hex_digits[c & 0xF]);
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace quolvex
