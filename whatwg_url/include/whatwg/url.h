// A parser for URLs as the WHATWG URL Standard defines them.
// https://url.spec.whatwg.org/
//
// A parsed url keeps its serialisation (href) in one string together with the
// offsets of its components, so every read accessor returns a view into that
// string and allocates nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace whatwg {

// The failures a parse can end in. Each failure point of the standard maps to
// exactly one of these; the mapping is kept in src/failure.h.
enum class parse_error {
    relative_url_without_base,
    relative_url_with_cannot_be_a_base_base,
    empty_host,
    invalid_port_number,
    invalid_international_domain_name,
    invalid_ipv4_address,
    invalid_ipv6_address,
    invalid_domain_character,
    url_too_long,
};

// The text shown to users for an error, e.g. "relative URL without a base".
std::string_view message(parse_error error) noexcept;

enum class host_kind { none, empty, domain, ipv4, ipv6, opaque };

class url;
namespace detail {
struct url_record;
url build_url(const url_record& record);
bool parse_common_case(std::string_view input, url& out);
}  // namespace detail

class url {
public:
    url() = default;

    std::string_view href() const noexcept { return buffer_; }
    // The scheme without its ':', e.g. "https".
    std::string_view scheme() const noexcept { return view(0, scheme_end_); }
    // The scheme with its ':', e.g. "https:".
    std::string_view protocol() const noexcept { return view(0, scheme_end_ + 1); }
    std::string_view username() const noexcept { return view(username_start_, username_end_); }
    std::string_view password() const noexcept { return view(password_start_, password_end_); }
    // The serialised host followed by ":port" when there is a port.
    std::string_view host() const noexcept { return view(host_start_, port_end_); }
    // The serialised host (IPv6 in brackets); "" when there is none.
    std::string_view hostname() const noexcept { return view(host_start_, host_end_); }
    // The port as decimal text; "" when there is none.
    std::string_view port() const noexcept {
        return port_end_ > host_end_ ? view(host_end_ + 1, port_end_) : std::string_view{};
    }
    std::optional<std::uint16_t> port_number() const noexcept {
        if (port_ < 0) return std::nullopt;
        return static_cast<std::uint16_t>(port_);
    }
    std::string_view pathname() const noexcept { return view(path_start_, path_end_); }
    // "?query", or "" when the query is null or empty.
    std::string_view search() const noexcept {
        return query_end() - query_start_ > 1 && has_query() ? view(query_start_, query_end())
                                                             : std::string_view{};
    }
    // "#fragment", or "" when the fragment is null or empty.
    std::string_view hash() const noexcept {
        return has_fragment() && size() - fragment_start_ > 1 ? view(fragment_start_, size())
                                                              : std::string_view{};
    }
    // The query without '?'; "" when it is null.
    std::string_view query() const noexcept {
        return has_query() ? view(query_start_ + 1, query_end()) : std::string_view{};
    }
    // The fragment without '#'; "" when it is null.
    std::string_view fragment() const noexcept {
        return has_fragment() ? view(fragment_start_ + 1, size()) : std::string_view{};
    }

    // True when the host is non-null; an empty host counts as present.
    bool has_host() const noexcept { return host_kind_ != whatwg::host_kind::none; }
    bool has_query() const noexcept { return query_start_ != npos; }
    bool has_fragment() const noexcept { return fragment_start_ != npos; }
    bool has_opaque_path() const noexcept { return opaque_path_; }
    bool is_special() const noexcept { return special_; }
    whatwg::host_kind host_kind() const noexcept { return host_kind_; }

    // The pathname setter of the URL API; does nothing on a URL with an opaque path.
    void set_pathname(std::string_view input);
    // Makes the query null.
    void remove_query();
    // Makes the fragment null.
    void remove_fragment();

    friend bool operator==(const url& a, const url& b) noexcept { return a.buffer_ == b.buffer_; }

private:
    friend url detail::build_url(const detail::url_record& record);
    friend bool detail::parse_common_case(std::string_view input, url& out);
    static constexpr std::uint32_t npos = 0xFFFFFFFFu;

    std::string_view view(std::uint32_t begin, std::uint32_t end) const noexcept {
        return std::string_view(buffer_).substr(begin, end - begin);
    }
    std::uint32_t size() const noexcept { return static_cast<std::uint32_t>(buffer_.size()); }
    std::uint32_t query_end() const noexcept { return has_fragment() ? fragment_start_ : size(); }

    std::string buffer_{":"};
    std::uint32_t scheme_end_ = 0;  // index of the ':' after the scheme
    std::uint32_t username_start_ = 1;
    std::uint32_t username_end_ = 1;
    std::uint32_t password_start_ = 1;
    std::uint32_t password_end_ = 1;
    std::uint32_t host_start_ = 1;
    std::uint32_t host_end_ = 1;
    std::uint32_t port_end_ = 1;  // equals host_end_ when there is no port
    std::uint32_t path_start_ = 1;
    std::uint32_t path_end_ = 1;
    std::uint32_t query_start_ = npos;     // index of '?'
    std::uint32_t fragment_start_ = npos;  // index of '#'
    std::int32_t port_ = -1;
    whatwg::host_kind host_kind_ = whatwg::host_kind::none;
    bool opaque_path_ = false;
    bool special_ = false;
};

// Either a url or the error that stopped the parse.
class [[nodiscard]] parse_result {
public:
    parse_result(url value) noexcept : value_(std::move(value)), has_value_(true) {}
    parse_result(parse_error error) noexcept : error_(error), has_value_(false) {}

    bool has_value() const noexcept { return has_value_; }
    explicit operator bool() const noexcept { return has_value_; }
    const url& value() const& { return value_; }
    url&& value() && { return std::move(value_); }
    const url& operator*() const& { return value_; }
    const url* operator->() const { return &value_; }
    // Meaningful only when has_value() is false.
    parse_error error() const noexcept { return error_; }

private:
    url value_;
    parse_error error_ = parse_error::relative_url_without_base;
    bool has_value_;
};

// The basic URL parser: parses `input` (UTF-8) against an optional base URL.
[[nodiscard]] parse_result parse(std::string_view input, const url* base = nullptr);

// The outcome of a host-level algorithm: the serialised host when ok.
struct [[nodiscard]] host_result {
    bool ok = false;
    std::string host;
    parse_error error = parse_error::invalid_international_domain_name;
    whatwg::host_kind kind = whatwg::host_kind::none;
};

// The host parser with isOpaque = !special; gives the serialised host.
host_result parse_host(std::string_view input, bool special);
// "domain to ASCII" with beStrict = false, for an already percent-decoded domain.
host_result domain_to_ascii(std::string_view domain);

// https://url.spec.whatwg.org/#percent-decode
// Each "%" followed by two ASCII hex digits becomes the byte they encode; every
// other byte, a lone "%" included, is kept.
std::string percent_decode(std::string_view input);

}  // namespace whatwg
