// Laying a parsed URL out in one buffer, and the url's setters.
#include <charconv>

#include "internal.h"

namespace whatwg {

// Lays a url_record out as one serialised string plus offsets into it, and changes such a URL
// afterwards. build_url appends the parts in order and notes where each begins or ends; to_record
// goes the other way through the url's accessors. set_pathname takes the URL apart and rebuilds
// it, whereas remove_query and remove_fragment cut the buffer in place and must correct the
// offsets themselves. message maps each error to fixed text.
std::string_view message(parse_error error) noexcept {
    switch (error) {
        case parse_error::relative_url_without_base: return "relative URL without a base";
        case parse_error::relative_url_with_cannot_be_a_base_base:
            return "relative URL with a cannot-be-a-base base";
        case parse_error::empty_host: return "empty host";
        case parse_error::invalid_port_number: return "invalid port number";
        case parse_error::invalid_international_domain_name:
            return "invalid international domain name";
        case parse_error::invalid_ipv4_address: return "invalid IPv4 address";
        case parse_error::invalid_ipv6_address: return "invalid IPv6 address";
        case parse_error::invalid_domain_character: return "invalid domain character";
        case parse_error::url_too_long: return "URLs more than 4 GB are not supported";
    }
    return "invalid URL";
}

namespace detail {

// https://url.spec.whatwg.org/#concept-url-serializer
url build_url(const url_record& record) {
    url out;
    std::string& b = out.buffer_;
    b.clear();
    b.reserve(record.scheme.size() + record.username.size() + record.password.size() +
              record.host.size() + record.path.size() + record.query.size() +
              record.fragment.size() + 16);
    const auto mark = [&b] { return static_cast<std::uint32_t>(b.size()); };
    b += record.scheme;
    out.scheme_end_ = mark();
    b.push_back(':');
    // Without a host these stay as empty ranges just after the scheme's colon.
    out.username_start_ = out.username_end_ = out.password_start_ = out.password_end_ = mark();
    if (record.host_kind != host_kind::none) {
        b += "//";
        out.username_start_ = mark();
        b += record.username;
        out.username_end_ = out.password_start_ = out.password_end_ = mark();
        if (!record.password.empty()) {
            b.push_back(':');
            out.password_start_ = mark();
            b += record.password;
            out.password_end_ = mark();
        }
        // A password alone also needs the "@", as in ":p@".
        if (!record.username.empty() || !record.password.empty()) b.push_back('@');
        out.host_start_ = mark();
        b += record.host;
        out.host_end_ = mark();
        if (record.port >= 0) {
            b.push_back(':');
            char digits[8];
            const auto end = std::to_chars(digits, digits + sizeof digits, record.port).ptr;
            b.append(digits, end);
        }
        out.port_end_ = mark();
    } else {
        out.host_start_ = out.host_end_ = out.port_end_ = mark();
        // "If url's host is null, url does not have an opaque path, url's path's
        // size is greater than 1, and url's path[0] is the empty string, then
        // append U+002F (/) followed by U+002E (.) to output."
        if (!record.opaque_path && record.path.size() > 1 && record.path[0] == '/' &&
            record.path[1] == '/') {
            // Without this, a path such as "//x" would read as a host when parsed again.
            // path_start_ is marked afterwards, so the added text is not part of the path.
            b += "/.";
        }
    }
    out.path_start_ = mark();
    b += record.path;
    out.path_end_ = mark();
    // npos means absent, which differs from present but empty: a URL ending in "?" has an offset
    // here.
    out.query_start_ = out.fragment_start_ = url::npos;
    if (record.has_query) {
        out.query_start_ = mark();
        b.push_back('?');
        b += record.query;
    }
    if (record.has_fragment) {
        out.fragment_start_ = mark();
        b.push_back('#');
        b += record.fragment;
    }
    out.port_ = record.port;
    out.host_kind_ = record.host_kind;
    out.opaque_path_ = record.opaque_path;
    out.special_ = record.special;
    return out;
}

// The has_query and has_fragment flags are carried over separately, because empty text alone
// cannot tell an empty query from none. The record owns copies of the text, so the url can be
// overwritten while the record is in use.
url_record to_record(const url& value) {
    url_record record;
    record.scheme = value.scheme();
    record.username = value.username();
    record.password = value.password();
    record.host = value.hostname();
    record.host_kind = value.host_kind();
    record.port = value.port_number() ? *value.port_number() : -1;
    record.path = value.pathname();
    record.opaque_path = value.has_opaque_path();
    record.special = value.is_special();
    record.has_query = value.has_query();
    record.query = value.query();
    record.has_fragment = value.has_fragment();
    record.fragment = value.fragment();
    return record;
}

}  // namespace detail

// https://url.spec.whatwg.org/#dom-url-pathname
void url::set_pathname(std::string_view input) {
    // "If this's URL has an opaque path, then return."
    if (opaque_path_) return;
    detail::url_record record = detail::to_record(*this);
    record.path.clear();
    detail::parse_path_override(record, input);
    *this = detail::build_url(record);
}

void url::remove_query() {
    if (!has_query()) return;
    const std::uint32_t end = query_end();
    const std::uint32_t removed = end - query_start_;
    buffer_.erase(query_start_, removed);
    // The fragment comes after the query, so its offset moves back by the bytes cut, "?" included.
    // In "a:b?q#f" it goes from 5 to 3. The check matters because subtracting from npos would turn
    // "absent" into an offset.
    if (has_fragment()) fragment_start_ -= removed;
    query_start_ = npos;
}

void url::remove_fragment() {
    if (!has_fragment()) return;
    // The fragment is the last part, so erasing from its "#" to the end moves no other offset.
    buffer_.erase(fragment_start_);
    fragment_start_ = npos;
}

}  // namespace whatwg
