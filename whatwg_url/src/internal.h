// Internals shared by the parser's source files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "failure.h"
#include "whatwg/ascii.h"
#include "whatwg/url.h"

namespace whatwg::detail {

// A small value-or-failure used inside the library.
template <typename T>
class [[nodiscard]] result {
public:
    result(T value) : value_(std::move(value)), ok_(true) {}
    result(failure point) : failure_(point), ok_(false) {}
    explicit operator bool() const noexcept { return ok_; }
    T& operator*() { return value_; }
    const T& operator*() const { return value_; }
    failure error() const noexcept { return failure_; }

private:
    T value_{};
    failure failure_ = failure::count_;
    bool ok_;
};

// The URL as the parser builds it, before it is laid out in one buffer.
// The path is kept serialised: "" is the empty list, and each segment is
// preceded by '/', so shortening removes the text after the last '/'.
struct url_record {
    std::string scheme;
    std::string username;
    std::string password;
    std::string host;  // serialised; meaningful when host_kind != none
    whatwg::host_kind host_kind = whatwg::host_kind::none;
    std::int32_t port = -1;
    std::string path;
    bool opaque_path = false;
    bool special = false;
    bool has_query = false;
    std::string query;
    bool has_fragment = false;
    std::string fragment;
};

// https://url.spec.whatwg.org/#default-port
constexpr std::int32_t default_port(std::string_view scheme) noexcept {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return -1;
}

// https://url.spec.whatwg.org/#special-scheme
constexpr bool is_special_scheme(std::string_view scheme) noexcept {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
           scheme == "ftp" || scheme == "file";
}

// ASCII alphanumeric, U+002B (+), U+002D (-), or U+002E (.)
constexpr bool is_scheme_code_point(char c) noexcept {
    return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
}

constexpr bool equals_ignoring_case(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_lower(a[i]) != b[i]) return false;
    }
    return true;
}

// https://url.spec.whatwg.org/#single-dot-path-segment
constexpr bool is_single_dot(std::string_view s) noexcept {
    return s == "." || equals_ignoring_case(s, "%2e");
}
// https://url.spec.whatwg.org/#double-dot-path-segment
constexpr bool is_double_dot(std::string_view s) noexcept {
    return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
           equals_ignoring_case(s, "%2e%2e");
}

url build_url(const url_record& record);
url_record to_record(const url& value);

// Parses the common case of an absolute URL straight into `out`: a special
// scheme other than "file" followed by "//" and an authority, or a scheme
// followed by an opaque path. Returns false, with `out` in no particular state,
// for any other input; the state machine then gives the result. `input` has
// had its leading and trailing C0 controls and spaces removed.
bool parse_common_case(std::string_view input, url& out);

// parse() without the common case: every input goes through the state
// machine. The fuzzer checks that both give the same result.
parse_result parse_by_state_machine(std::string_view input, const url* base);

// Runs the path start state with a state override over `input`, as the
// pathname setter does.
void parse_path_override(url_record& record, std::string_view input);

// https://url.spec.whatwg.org/#percent-encoded-bytes
enum class encode_set : unsigned char {
    c0_control,
    fragment,
    query,
    special_query,
    path,
    userinfo,
    component,
};

struct encode_tables {
    std::array<std::array<bool, 256>, 7> sets{};
};

constexpr encode_tables make_encode_tables() {
    encode_tables t;
    auto& c0 = t.sets[static_cast<std::size_t>(encode_set::c0_control)];
    // "The C0 control percent-encode set are the C0 controls and all code points
    // greater than U+007E (~)." Every byte of a non-ASCII code point is >= 0x80.
    for (unsigned b = 0; b < 256; ++b) c0[b] = b < 0x20 || b > 0x7E;
    const auto extend = [&t](encode_set to, encode_set from, std::string_view extra) {
        auto& set = t.sets[static_cast<std::size_t>(to)];
        set = t.sets[static_cast<std::size_t>(from)];
        for (char c : extra) set[static_cast<unsigned char>(c)] = true;
    };
    extend(encode_set::fragment, encode_set::c0_control, " \"<>`");
    extend(encode_set::query, encode_set::c0_control, " \"#<>");
    extend(encode_set::special_query, encode_set::query, "'");
    extend(encode_set::path, encode_set::query, "?^`{}");
    extend(encode_set::userinfo, encode_set::path, "/:;=@[\\]|");
    extend(encode_set::component, encode_set::userinfo, "$%&+,");
    return t;
}

inline constexpr encode_tables percent_encode_sets = make_encode_tables();

constexpr bool in_set(encode_set set, unsigned char byte) noexcept {
    return percent_encode_sets.sets[static_cast<std::size_t>(set)][byte];
}

// Appends `byte`, percent-encoded when it is in `set`.
inline void append_encoded(std::string& out, unsigned char byte, encode_set set) {
    if (!in_set(set, byte)) {
        out.push_back(static_cast<char>(byte));
        return;
    }
    const char encoded[3] = {'%', upper_hex_digits[byte >> 4], upper_hex_digits[byte & 0xF]};
    out.append(encoded, 3);
}

void append_encoded(std::string& out, std::string_view input, encode_set set);

result<host_result> host_parser(std::string_view input, bool is_opaque);
// Appends what the host parser gives for the host of a special URL, or
// returns nullopt and leaves `out` as it was when the host parser fails.
std::optional<whatwg::host_kind> append_special_host(std::string& out, std::string_view input);
result<std::uint32_t> ipv4_parser(std::string_view input);
result<std::array<std::uint16_t, 8>> ipv6_parser(std::string_view input);
bool ends_in_a_number(std::string_view input) noexcept;
std::string serialize_ipv4(std::uint32_t address);
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);

}  // namespace whatwg::detail
