// The common case of the basic URL parser, written straight into the url's
// buffer without the state machine's intermediate record.
//
// It takes an absolute URL whose scheme is special (but not "file") and is
// followed by "//" and an authority with at most one '@', or whose scheme is
// not special and is followed by an opaque path without spaces. Anything else
// (tabs, newlines and other controls below 0x0E, backslashes, relative references, extra slashes,
// hosts or ports that fail) makes it return false, and the state machine parses the input from the
// start. Each step below does what the state it is named after does for such inputs; the fuzzer
// compares the two on every input.
#include <array>
#include <charconv>
#include <cstring>
#include <limits>

#include "internal.h"

namespace whatwg::detail {
namespace {

// The bytes that end a run in the authority and path of a special URL.
enum : unsigned char {
    authority_end_byte = 1,  // '/', '?', '#', '\\'
    segment_end_byte = 2,    // '/', '?', '#', '\\'
    at_sign_byte = 4,        // '@'
    dot_or_percent = 8,      // '.', '%': a path segment that starts with one may be a dot segment
    opaque_path_end = 16,    // '?', '#', ' '
};

constexpr std::array<unsigned char, 256> make_classes() {
    std::array<unsigned char, 256> classes{};
    for (char c : std::string_view("/?#\\")) {
        classes[static_cast<unsigned char>(c)] = authority_end_byte | segment_end_byte;
    }
    classes['@'] = at_sign_byte;
    classes['.'] = classes['%'] = dot_or_percent;
    classes['?'] |= opaque_path_end;
    classes['#'] |= opaque_path_end;
    classes[' '] = opaque_path_end;
    return classes;
}
inline constexpr std::array<unsigned char, 256> classes = make_classes();

std::size_t find_class(std::string_view input, std::size_t from, unsigned char stop) noexcept {
    while (from < input.size() && (classes[static_cast<unsigned char>(input[from])] & stop) == 0) {
        ++from;
    }
    return from;
}

// True when `input` holds a byte below 0x0E, which covers tab, LF and CR:
// such inputs are left to the state machine. Eight bytes are tested a step.
bool may_hold_tab_or_newline(std::string_view input) noexcept {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t high_bits = 0x8080808080808080;
    const char* p = input.data();
    const std::size_t size = input.size();
    std::size_t i = 0;
    std::uint64_t below = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        // Sets a byte's high bit when some byte of the word is below 0x0E.
        below |= (word - ones * 0x0E) & ~word;
    }
    if ((below & high_bits) != 0) return true;
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(p[i]) < 0x0E) return true;
    }
    return false;
}

}  // namespace

bool parse_common_case(std::string_view input, url& out) {
    const std::size_t size = input.size();
    // Scheme start and scheme states.
    if (size == 0 || !is_ascii_alpha(input[0]) || may_hold_tab_or_newline(input)) return false;
    std::size_t i = 1;
    while (i < size && is_scheme_code_point(input[i])) ++i;
    if (i == size || input[i] != ':') return false;

    std::string& b = out.buffer_;
    b.clear();
    b.reserve(size + 8);
    for (std::size_t k = 0; k < i; ++k) b.push_back(to_lower(input[k]));
    const std::string_view scheme(b);
    if (scheme == "file") return false;
    const bool special = is_special_scheme(scheme);
    const std::int32_t scheme_port = default_port(scheme);
    out.scheme_end_ = static_cast<std::uint32_t>(i);
    b.push_back(':');
    ++i;
    const auto mark = [&b] { return static_cast<std::uint32_t>(b.size()); };
    out.query_start_ = out.fragment_start_ = url::npos;
    out.special_ = special;
    out.port_ = -1;

    if (!special) {
        // Opaque path state, when no '/' follows the scheme.
        if (i < size && input[i] == '/') return false;
        const std::size_t end = find_class(input, i, opaque_path_end);
        if (end < size && input[end] == ' ') return false;
        out.username_start_ = out.username_end_ = out.password_start_ = out.password_end_ = mark();
        out.host_start_ = out.host_end_ = out.port_end_ = out.path_start_ = mark();
        append_encoded(b, input.substr(i, end - i), encode_set::c0_control);
        out.path_end_ = mark();
        out.host_kind_ = host_kind::none;
        out.opaque_path_ = true;
        i = end;
    } else {
        // Special authority slashes state, then the authority state.
        if (size - i < 3 || input[i] != '/' || input[i + 1] != '/' || input[i + 2] == '/' ||
            input[i + 2] == '\\') {
            return false;
        }
        i += 2;
        const std::size_t authority_end = find_class(input, i, authority_end_byte);
        if (authority_end < size && input[authority_end] == '\\') return false;
        std::string_view authority = input.substr(i, authority_end - i);
        b += "//";
        out.username_start_ = mark();
        const std::size_t at = find_class(authority, 0, at_sign_byte);
        if (at < authority.size()) {
            if (find_class(authority, at + 1, at_sign_byte) < authority.size()) return false;
            const std::string_view userinfo = authority.substr(0, at);
            const std::size_t colon = userinfo.find(':');
            append_encoded(b, userinfo.substr(0, colon), encode_set::userinfo);
            out.username_end_ = out.password_start_ = out.password_end_ = mark();
            if (colon != std::string_view::npos && colon + 1 < userinfo.size()) {
                b.push_back(':');
                out.password_start_ = mark();
                append_encoded(b, userinfo.substr(colon + 1), encode_set::userinfo);
                out.password_end_ = mark();
            }
            if (out.password_end_ > out.username_start_) b.push_back('@');
            authority.remove_prefix(at + 1);
        } else {
            out.username_end_ = out.password_start_ = out.password_end_ = mark();
        }

        // Host state: the host ends at the first ':' outside brackets.
        std::size_t host_end;
        if (!authority.empty() && authority[0] == '[') {
            host_end = authority.find(']');
            if (host_end == std::string_view::npos) return false;
            ++host_end;
            if (host_end < authority.size() && authority[host_end] != ':') return false;
        } else {
            host_end = std::min(authority.find(':'), authority.size());
        }
        if (host_end == 0) return false;
        out.host_start_ = mark();
        const auto kind = append_special_host(b, authority.substr(0, host_end));
        if (!kind) return false;
        out.host_kind_ = *kind;
        out.host_end_ = mark();

        // Port state.
        if (host_end < authority.size()) {
            const std::string_view digits = authority.substr(host_end + 1);
            std::uint32_t port = 0;
            for (char digit : digits) {
                if (!is_ascii_digit(digit)) return false;
                port = port * 10 + static_cast<std::uint32_t>(digit - '0');
                if (port > 65535) return false;
            }
            if (!digits.empty() && static_cast<std::int32_t>(port) != scheme_port) {
                out.port_ = static_cast<std::int32_t>(port);
                char text[8] = {':'};
                const auto end = std::to_chars(text + 1, text + sizeof text, port).ptr;
                b.append(text, end);
            }
        }
        out.port_end_ = mark();

        // Path start and path states. A segment that starts with neither '.'
        // nor '%' cannot be a dot segment, so runs of such segments are
        // appended at once.
        i = authority_end;
        if (i < size && input[i] == '/') ++i;
        out.path_start_ = mark();
        out.opaque_path_ = false;
        while (true) {
            std::size_t end = find_class(input, i, segment_end_byte);
            const std::string_view segment = input.substr(i, end - i);
            if ((classes[static_cast<unsigned char>(segment.empty() ? 0 : segment[0])] &
                 dot_or_percent) == 0) {
                while (end + 1 < size && input[end] == '/' &&
                       (classes[static_cast<unsigned char>(input[end + 1])] & dot_or_percent) ==
                           0) {
                    end = find_class(input, end + 1, segment_end_byte);
                }
                // A '/' at the very end starts an empty last segment.
                if (end + 1 == size && input[end] == '/') end = size;
                b.push_back('/');
                append_encoded(b, input.substr(i, end - i), encode_set::path);
            } else {
                const bool slash = end < size && input[end] == '/';
                if (is_double_dot(segment)) {
                    // Shorten the path: drop its last segment, if any.
                    if (b.size() > out.path_start_) b.resize(b.rfind('/'));
                    if (!slash) b.push_back('/');
                } else if (is_single_dot(segment)) {
                    if (!slash) b.push_back('/');
                } else {
                    b.push_back('/');
                    append_encoded(b, segment, encode_set::path);
                }
            }
            if (end == size || input[end] != '/') {
                if (end < size && input[end] == '\\') return false;
                i = end;
                break;
            }
            i = end + 1;
        }
        out.path_end_ = mark();
    }

    // Query state.
    if (i < size && input[i] == '?') {
        out.query_start_ = mark();
        b.push_back('?');
        const std::size_t end = std::min(input.find('#', i + 1), size);
        append_encoded(b, input.substr(i + 1, end - i - 1),
                       special ? encode_set::special_query : encode_set::query);
        i = end;
    }
    // Fragment state.
    if (i < size) {
        out.fragment_start_ = mark();
        b.push_back('#');
        append_encoded(b, input.substr(i + 1), encode_set::fragment);
    }
    return b.size() <= std::numeric_limits<std::uint32_t>::max() - 1;
}

}  // namespace whatwg::detail
