// The basic URL parser.
// https://url.spec.whatwg.org/#concept-basic-url-parser
//
// The parser works on UTF-8 bytes. Every state that copies code points into a
// component percent-encodes bytes >= 0x80, which is the same as UTF-8
// percent-encoding the code point; hosts are decoded as a whole by the host
// parser. Bytes that are not valid UTF-8 are percent-encoded as they are.
#include <array>
#include <cstddef>
#include <limits>

#include "internal.h"

namespace whatwg::detail {
namespace {

// Turns URL text into a url_record, one byte at a time, with a state machine whose steps are the
// values below. parse() trims the input and tries parse_common_case; otherwise run_state_machine
// strips tabs and newlines, runs the machine from scheme_start and hands the record to build_url.
// The pathname setter enters at path_start through parse_path_override. The states share one text
// buffer and one position, so a state that leaves text in the buffer passes it to the next. The
// record's scheme and special flag must be set before any state that treats a backslash as a
// slash.
enum class state : unsigned char {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

// Lies outside 0 to 255, so a NUL byte in the input is not mistaken for the end.
constexpr int eof = -1;

// https://url.spec.whatwg.org/#windows-drive-letter
constexpr bool is_windows_drive_letter(std::string_view s) noexcept {
    // Accepts "C|" as well as "C:", because input may spell the drive either way.
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
// Used on stored paths, where the path state has already turned "C|" into "C:".
constexpr bool is_normalized_windows_drive_letter(std::string_view s) noexcept {
    return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}
// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
constexpr bool starts_with_windows_drive_letter(std::string_view s) noexcept {
    // The letter pair must be a whole segment: "C:/x" and "C|" pass, "C:x" does not.
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    return s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// The first segment of a serialised path, or "" when there is none.
std::string_view first_segment(std::string_view path) noexcept {
    // The path is one string with a '/' before each segment, so "/C:/dir" gives "C:". With no
    // second slash, find returns npos and substr takes the rest.
    if (path.empty()) return {};
    path.remove_prefix(1);
    return path.substr(0, path.find('/'));
}

// https://url.spec.whatwg.org/#shorten-a-urls-path
void shorten_path(url_record& url) {
    // Cuts at the last slash: "/a/b" becomes "/a", and "/a" becomes "". A path without a slash is
    // left as it is.
    const auto slash = url.path.rfind('/');
    if (slash == std::string::npos) return;
    // "If url's scheme is "file", path's size is 1, and path[0] is a normalized
    // Windows drive letter, then return."
    if (url.scheme == "file" && slash == 0 &&
        is_normalized_windows_drive_letter(first_segment(url.path))) {
        // Keeps the drive, so ".." cannot climb out of "/C:"; "/C:/dir" has a later slash and
        // still shortens to "/C:".
        return;
    }
    url.path.resize(slash);
}

// Copies credentials, host and port but neither scheme nor path, which the callers set themselves.
void copy_authority(url_record& record, const url& base) {
    record.username = base.username();
    record.password = base.password();
    record.host = base.hostname();
    record.host_kind = base.host_kind();
    // The record marks a missing port with -1, whereas the url accessor gives an empty optional.
    record.port = base.port_number() ? *base.port_number() : -1;
}

// Classes of the bytes that end a run in some state, for scanning runs with
// one table lookup per byte.
enum : unsigned {
    // Each class is its own bit, so a scan can stop at several of them by or-ing the bits into one
    // mask.
    slash_byte = 1,              // '/'
    query_or_fragment_byte = 2,  // '?' '#'
    backslash_byte = 4,          // '\\'
    at_sign_byte = 8,            // '@'
    host_delimiter_byte = 16,    // ':' '[' ']'
    space_byte = 32,             // ' '
};

// Bytes not named here keep class 0, which matches no mask, so they never end a run.
constexpr std::array<unsigned char, 256> make_byte_classes() {
    std::array<unsigned char, 256> classes{};
    classes['/'] = slash_byte;
    // These two share a bit because the masks used below stop at both or at neither; the query
    // state, which stops at '#' alone, searches for it directly.
    classes['?'] = classes['#'] = query_or_fragment_byte;
    classes['\\'] = backslash_byte;
    classes['@'] = at_sign_byte;
    classes[':'] = classes['['] = classes[']'] = host_delimiter_byte;
    classes[' '] = space_byte;
    return classes;
}
inline constexpr std::array<unsigned char, 256> byte_classes = make_byte_classes();

// Holds only a view, a pointer and a reference, so the input, the base and the record must outlive
// it. The record is filled as the run goes on, which leaves it partly written after a failure.
class parser {
public:
    parser(std::string_view input, const url* base, url_record& url)
        : input_(input), base_(base), url_(url) {}

    // Runs the state machine from `start`; `override_state` is set only for the
    // pathname setter, which starts in the path start state.
    std::optional<failure> run(state start, bool override_state);

private:
    // Takes a signed index because callers look one past the current byte. The cast to unsigned
    // char matters: where char is signed, byte 0xFF would otherwise be -1 and read as eof.
    int at(std::ptrdiff_t i) const noexcept {
        return i >= 0 && static_cast<std::size_t>(i) < input_.size()
                   ? static_cast<unsigned char>(input_[static_cast<std::size_t>(i)])
                   : eof;
    }
    // A negative index becomes a huge unsigned one and so gives an empty view, as does an index at
    // or past the end.
    std::string_view remaining_from(std::ptrdiff_t i) const noexcept {
        return static_cast<std::size_t>(i) < input_.size()
                   ? input_.substr(static_cast<std::size_t>(i))
                   : std::string_view{};
    }
    // Depends on url_.special, so the answer for a backslash changes once the scheme is known.
    bool is_special_slash(int c) const noexcept { return c == '/' || (url_.special && c == '\\'); }
    // The end of the authority: '/', '?', '#', and '\\' when special.
    unsigned authority_end_bytes() const noexcept {
        return slash_byte | query_or_fragment_byte | (url_.special ? backslash_byte : 0u);
    }
    // The first byte from `from` in one of the classes `stop`, or the input's size.
    std::size_t find_byte(std::size_t from, unsigned stop) const noexcept {
        while (from < input_.size() &&
               (byte_classes[static_cast<unsigned char>(input_[from])] & stop) == 0) {
            ++from;
        }
        return from;
    }
    // The first '@' or end of the authority from `from`.
    std::size_t at_sign_or_authority_end(std::size_t from) const noexcept {
        return find_byte(from, authority_end_bytes() | at_sign_byte);
    }
    // The end of the run of host bytes from `from`: the end of the authority,
    // ':', '[' or ']'.
    std::size_t host_run_end(std::size_t from) const noexcept {
        // Brackets and colons stop the run because the host state must see each of them to tell a
        // port colon from one inside an IPv6 address.
        return find_byte(from, authority_end_bytes() | host_delimiter_byte);
    }
    // The end of the path segment that continues at `from`: the next '/', '\\'
    // when special, and '?' or '#' unless the path start state was overridden.
    std::ptrdiff_t segment_end(std::ptrdiff_t from, bool override_state) const noexcept {
        // Under the pathname setter '?' and '#' are path data, so "a?b" is one segment there.
        const unsigned stop = slash_byte | (url_.special ? backslash_byte : 0u) |
                              (override_state ? 0u : query_or_fragment_byte);
        return static_cast<std::ptrdiff_t>(find_byte(static_cast<std::size_t>(from), stop));
    }

    std::string_view input_;
    // May be null; the relative states are entered only after a check that it is not.
    const url* base_;
    url_record& url_;
};

// Returns nullopt on success. The loop adds one to pointer after each step, so a state that does
// --pointer hands the same byte to the next state, and one that consumes a run up to `end` sets
// pointer to end - 1.
std::optional<failure> parser::run(state start, bool override_state) {
    state st = start;
    // Text of the component being read. It must be empty when the next component starts, or its
    // old text would be taken as part of that component.
    std::string buffer;
    bool at_sign_seen = false;
    bool inside_brackets = false;
    // Stays set across later '@' signs, so once a ':' has been seen all further credential text
    // goes to the password.
    bool password_token_seen = false;
    bool segment_in_path = false;  // the path state appended its segment directly
    // Signed like pointer, which can drop to -1 when a state rewinds to the start.
    const std::ptrdiff_t length = static_cast<std::ptrdiff_t>(input_.size());

    // No end condition here, because the states must also be run on eof to finish their component.
    for (std::ptrdiff_t pointer = 0;; ++pointer) {
        const int c = at(pointer);
        switch (st) {
            case state::scheme_start:
                if (c != eof && is_ascii_alpha(static_cast<char>(c))) {
                    buffer.push_back(to_lower(static_cast<char>(c)));
                    st = state::scheme;
                } else {
                    st = state::no_scheme;
                    --pointer;
                }
                break;

            case state::scheme:
                // Besides the first letter, which scheme_start has already stored in lower case,
                // the whole scheme is gathered here.
                if (c != eof && is_scheme_code_point(static_cast<char>(c))) {
                    // Take the run of scheme code points at once.
                    std::size_t end = static_cast<std::size_t>(pointer) + 1;
                    while (end < input_.size() && is_scheme_code_point(input_[end])) ++end;
                    const std::size_t lowered = buffer.size();
                    buffer.append(input_.substr(static_cast<std::size_t>(pointer),
                                                end - static_cast<std::size_t>(pointer)));
                    for (std::size_t i = lowered; i < buffer.size(); ++i)
                        buffer[i] = to_lower(buffer[i]);
                    pointer = static_cast<std::ptrdiff_t>(end) - 1;
                } else if (c == ':') {
                    // A moved-from string has an unspecified value, hence the clear() that
                    // follows.
                    url_.scheme = std::move(buffer);
                    buffer.clear();
                    // Must come before the branches below and before any state that asks
                    // is_special_slash().
                    url_.special = is_special_scheme(url_.scheme);
                    if (url_.scheme == "file") {
                        // Tested ahead of the special branches, so a file URL comes here even when
                        // the base is a file URL too.
                        st = state::file;
                    } else if (url_.special && base_ != nullptr && base_->scheme() == url_.scheme) {
                        // With a base of the same scheme, "https:page" is a relative reference;
                        // without one, the next branch reads "page" as the host.
                        st = state::special_relative_or_authority;
                    } else if (url_.special) {
                        st = state::special_authority_slashes;
                    } else if (at(pointer + 1) == '/') {
                        st = state::path_or_authority;
                        ++pointer;
                    } else {
                        url_.opaque_path = true;
                        st = state::opaque_path;
                    }
                } else {
                    // The text was no scheme after all, as in "dir/page", where '/' stops it. Drop
                    // what was gathered and start again at the first byte; pointer becomes 0 after
                    // the loop's increment.
                    buffer.clear();
                    st = state::no_scheme;
                    pointer = -1;
                }
                break;

            case state::no_scheme:
                if (base_ == nullptr) return failure::missing_scheme_non_relative_url_without_base;
                // A base with an opaque path has no segments to resolve against, so only a
                // reference that starts with '#' is accepted.
                if (base_->has_opaque_path() && c != '#') {
                    return failure::missing_scheme_non_relative_url_opaque_base;
                }
                if (base_->has_opaque_path()) {
                    // Here c is '#', which this step consumes: everything but the fragment comes
                    // from the base.
                    url_.scheme = base_->scheme();
                    url_.special = base_->is_special();
                    url_.path = base_->pathname();
                    url_.opaque_path = true;
                    url_.has_query = base_->has_query();
                    url_.query = base_->query();
                    url_.has_fragment = true;
                    st = state::fragment;
                } else if (base_->scheme() != "file") {
                    st = state::relative;
                    --pointer;
                } else {
                    // A file base needs the file state, which knows about drive letters.
                    st = state::file;
                    --pointer;
                }
                break;

            case state::special_relative_or_authority:
                if (c == '/' && at(pointer + 1) == '/') {
                    st = state::special_authority_ignore_slashes;
                    // Both slashes are consumed. A single slash, as in "https:/x", goes to the
                    // relative state and keeps the base's authority.
                    ++pointer;
                } else {
                    st = state::relative;
                    --pointer;
                }
                break;

            case state::path_or_authority:
                if (c == '/') {
                    st = state::authority;
                } else {
                    // The first slash is already consumed, but nothing is lost: the path state
                    // writes a '/' ahead of each segment itself.
                    st = state::path;
                    --pointer;
                }
                break;

            case state::relative:
                // base_ is not null here: no_scheme returns without one, and
                // special_relative_or_authority is chosen only when there is one.
                url_.scheme = base_->scheme();
                url_.special = base_->is_special();
                if (is_special_slash(c)) {
                    st = state::relative_slash;
                } else {
                    // Take everything from the base first, then drop what the reference replaces.
                    // An empty reference thus keeps the base's path and query, but not its
                    // fragment.
                    copy_authority(url_, *base_);
                    url_.path = base_->pathname();
                    url_.has_query = base_->has_query();
                    url_.query = base_->query();
                    if (c == '?') {
                        url_.has_query = true;
                        url_.query.clear();
                        st = state::query;
                    } else if (c == '#') {
                        url_.has_fragment = true;
                        st = state::fragment;
                    } else if (c != eof) {
                        // A path reference replaces the query and the last segment: "x" against
                        // "/dir/page" shortens the path to "/dir", and the path state then adds
                        // "/x".
                        url_.has_query = false;
                        url_.query.clear();
                        shorten_path(url_);
                        st = state::path;
                        --pointer;
                    }
                }
                break;

            case state::relative_slash:
                if (url_.special && (c == '/' || c == '\\')) {
                    st = state::special_authority_ignore_slashes;
                } else if (c == '/') {
                    st = state::authority;
                } else {
                    // A single slash keeps the base's authority but not its path, so the new path
                    // starts at the root.
                    copy_authority(url_, *base_);
                    st = state::path;
                    --pointer;
                }
                break;

            case state::special_authority_slashes:
                if (c == '/' && at(pointer + 1) == '/') {
                    st = state::special_authority_ignore_slashes;
                    ++pointer;
                } else {
                    // Missing slashes are tolerated: "https:h" steps back and reads 'h' as the
                    // start of the authority.
                    st = state::special_authority_ignore_slashes;
                    --pointer;
                }
                break;

            case state::special_authority_ignore_slashes:
                if (c != '/' && c != '\\') {
                    st = state::authority;
                    --pointer;
                }
                break;

            case state::authority:
                if (!at_sign_seen && buffer.empty()) {
                    // Without an '@' before the end of the authority the state only
                    // rewinds to its start, so go to the host state directly.
                    const std::size_t end =
                        at_sign_or_authority_end(static_cast<std::size_t>(pointer));
                    // No credentials: step back so that the host state sees the authority's first
                    // byte. At the end of the input this also holds, and the host state then sees
                    // eof.
                    if (end == input_.size() || input_[end] != '@') {
                        st = state::host;
                        --pointer;
                        break;
                    }
                }
                if (c == '@') {
                    // An earlier '@' turned out to belong to the credentials, so it is put back in
                    // encoded form. For "a@b@h" the username is first "a", then the buffer "%40b"
                    // makes it "a%40b".
                    if (at_sign_seen) buffer.insert(0, "%40");
                    at_sign_seen = true;
                    for (char byte : buffer) {
                        // Only the first ':' separates the two parts; in "u:p:q@h" the second one
                        // is encoded into the password.
                        if (byte == ':' && !password_token_seen) {
                            password_token_seen = true;
                            continue;
                        }
                        append_encoded(password_token_seen ? url_.password : url_.username,
                                       static_cast<unsigned char>(byte), encode_set::userinfo);
                    }
                    buffer.clear();
                } else if (c == eof || c == '/' || c == '?' || c == '#' ||
                           (url_.special && c == '\\')) {
                    // Credentials with nothing after them, as in "u@/", fail for every scheme.
                    if (at_sign_seen && buffer.empty()) return failure::host_missing;
                    // The buffer holds the raw bytes since the last '@', so its size is the
                    // distance to rewind. In "u@h/" pointer is 3 at the slash and the buffer is
                    // "h": 3 - 2 = 1, and the loop's increment lands on 'h' at 2.
                    pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                    buffer.clear();
                    st = state::host;
                } else {
                    // Take the bytes up to the next '@' or the end of the authority at once.
                    const std::size_t end =
                        at_sign_or_authority_end(static_cast<std::size_t>(pointer));
                    // The current byte is not a stop byte, so the run holds at least one byte and
                    // the loop moves forward.
                    buffer.append(input_.substr(static_cast<std::size_t>(pointer),
                                                end - static_cast<std::size_t>(pointer)));
                    pointer = static_cast<std::ptrdiff_t>(end) - 1;
                }
                break;

            case state::host:
                if (c == ':' && !inside_brackets) {
                    if (buffer.empty()) return failure::host_missing;
                    // The second argument asks for an opaque host, which is how non-special
                    // schemes have theirs parsed.
                    auto host = host_parser(buffer, !url_.special);
                    if (!host) return host.error();
                    url_.host = std::move((*host).host);
                    url_.host_kind = (*host).kind;
                    buffer.clear();
                    st = state::port;
                } else if (c == eof || c == '/' || c == '?' || c == '#' ||
                           (url_.special && c == '\\')) {
                    // Leaves the delimiter for path_start, which decides between path, query and
                    // fragment.
                    --pointer;
                    if (url_.special && buffer.empty()) return failure::host_missing;
                    auto host = host_parser(buffer, !url_.special);
                    if (!host) return host.error();
                    url_.host = std::move((*host).host);
                    url_.host_kind = (*host).kind;
                    buffer.clear();
                    st = state::path_start;
                } else {
                    // While this is set a ':' is host text, so in "[::1]:80" only the last colon
                    // starts the port.
                    if (c == '[') inside_brackets = true;
                    if (c == ']') inside_brackets = false;
                    // Copy the run of ordinary host bytes at once.
                    const std::size_t end = host_run_end(static_cast<std::size_t>(pointer) + 1);
                    // The run starts with the current byte, even a bracket or an inner colon, and
                    // the search for its end starts one byte later. Searching from the current
                    // byte would give an empty run and never advance.
                    buffer.append(input_.substr(static_cast<std::size_t>(pointer),
                                                end - static_cast<std::size_t>(pointer)));
                    pointer = static_cast<std::ptrdiff_t>(end) - 1;
                }
                break;

            case state::port:
                if (c != eof && is_ascii_digit(static_cast<char>(c))) {
                    std::size_t end = static_cast<std::size_t>(pointer) + 1;
                    while (end < input_.size() && is_ascii_digit(input_[end])) ++end;
                    buffer.append(input_.substr(static_cast<std::size_t>(pointer),
                                                end - static_cast<std::size_t>(pointer)));
                    pointer = static_cast<std::ptrdiff_t>(end) - 1;
                } else if (c == eof || c == '/' || c == '?' || c == '#' ||
                           (url_.special && c == '\\')) {
                    // "h:/" has a colon but no digits; that is accepted and sets no port.
                    if (!buffer.empty()) {
                        std::uint32_t port = 0;
                        for (char digit : buffer) {
                            port = port * 10 + static_cast<std::uint32_t>(digit - '0');
                            // Checked after each digit, so the value never exceeds 65535 * 10 + 9
                            // and cannot overflow, however many digits there are. Leading zeros
                            // are harmless: "00080" is 80.
                            if (port > 65535) return failure::port_out_of_range;
                        }
                        const auto value = static_cast<std::int32_t>(port);
                        url_.port = value == default_port(url_.scheme) ? -1 : value;
                        buffer.clear();
                    }
                    st = state::path_start;
                    --pointer;
                } else {
                    // Anything else after the colon, such as the 'a' in "h:8a", ends the parse.
                    return failure::port_invalid;
                }
                break;

            case state::file:
                // Set here as well because a relative reference arrives from no_scheme without a
                // scheme.
                url_.scheme = "file";
                url_.special = true;
                url_.host.clear();
                // A file URL has a host even when it is "", so the kind is empty and not none.
                url_.host_kind = host_kind::empty;
                if (c == '/' || c == '\\') {
                    st = state::file_slash;
                } else if (base_ != nullptr && base_->scheme() == "file") {
                    // Credentials and port are not copied from the base, unlike in copy_authority.
                    url_.host = base_->hostname();
                    url_.host_kind = base_->host_kind();
                    url_.path = base_->pathname();
                    url_.has_query = base_->has_query();
                    url_.query = base_->query();
                    if (c == '?') {
                        url_.has_query = true;
                        url_.query.clear();
                        st = state::query;
                    } else if (c == '#') {
                        url_.has_fragment = true;
                        st = state::fragment;
                    } else if (c != eof) {
                        url_.has_query = false;
                        url_.query.clear();
                        // Tests the input from the current byte, not the base. Against
                        // "/C:/dir/file", "x" shortens the path to "/C:/dir", while "D|/x"
                        // discards the base path and gives "/D:/x".
                        if (!starts_with_windows_drive_letter(remaining_from(pointer))) {
                            shorten_path(url_);
                        } else {
                            url_.path.clear();
                        }
                        st = state::path;
                        --pointer;
                    }
                } else {
                    // Without a file base the byte simply starts the path: "file:x" gives "/x".
                    st = state::path;
                    --pointer;
                }
                break;

            case state::file_slash:
                if (c == '/' || c == '\\') {
                    st = state::file_host;
                } else {
                    if (base_ != nullptr && base_->scheme() == "file") {
                        url_.host = base_->hostname();
                        url_.host_kind = base_->host_kind();
                        const auto base_first = first_segment(base_->pathname());
                        if (!starts_with_windows_drive_letter(remaining_from(pointer)) &&
                            is_normalized_windows_drive_letter(base_first)) {
                            url_.path.push_back('/');
                            url_.path += base_first;
                        }
                    }
                    st = state::path;
                    --pointer;
                }
                break;

            case state::file_host:
                if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
                    // The delimiter is left for the next state in all three cases below.
                    --pointer;
                    if (is_windows_drive_letter(buffer)) {
                        // The buffer is kept: it becomes the path's first segment.
                        st = state::path;
                    } else if (buffer.empty()) {
                        url_.host.clear();
                        url_.host_kind = host_kind::empty;
                        st = state::path_start;
                    } else {
                        auto host = host_parser(buffer, false);
                        if (!host) return host.error();
                        // Compared after host parsing, so the test sees the serialised host and
                        // not the input's spelling.
                        if ((*host).host == "localhost") {
                            url_.host.clear();
                            url_.host_kind = host_kind::empty;
                        } else {
                            url_.host = std::move((*host).host);
                            url_.host_kind = (*host).kind;
                        }
                        // Must happen before the path begins, or the host's text would be taken
                        // for the first segment.
                        buffer.clear();
                        st = state::path_start;
                    }
                } else {
                    buffer.push_back(static_cast<char>(c));
                }
                break;

            case state::path_start:
                if (url_.special) {
                    st = state::path;
                    if (c != '/' && c != '\\') --pointer;
                } else if (!override_state && c == '?') {
                    url_.has_query = true;
                    st = state::query;
                } else if (!override_state && c == '#') {
                    url_.has_fragment = true;
                    st = state::fragment;
                } else if (c != eof) {
                    st = state::path;
                    if (c != '/') --pointer;
                } else if (override_state && url_.host_kind == host_kind::none) {
                    // The setter was given an empty path on a URL without a host; the path becomes
                    // "/" and not "".
                    url_.path.push_back('/');
                }
                break;

            case state::path:
                if (c == eof || is_special_slash(c) ||
                    (!override_state && (c == '?' || c == '#'))) {
                    const bool slash = is_special_slash(c);
                    // The text was written when the run was taken, so this delimiter must not add
                    // it again, nor a second slash.
                    if (segment_in_path) {
                        // Already appended below.
                        segment_in_path = false;
                    } else if (is_double_dot(buffer)) {
                        // When ".." is the last segment, the path keeps a closing slash: "/a/b/.."
                        // shortens to "/a" and ends as "/a/". With a slash after it, the next
                        // segment brings its own.
                        shorten_path(url_);
                        if (!slash) url_.path.push_back('/');
                    } else if (is_single_dot(buffer) && !slash) {
                        // Likewise "/a/." ends as "/a/"; a "." followed by a slash adds nothing.
                        url_.path.push_back('/');
                    } else if (!is_single_dot(buffer)) {
                        if (url_.scheme == "file" && url_.path.empty() &&
                            is_windows_drive_letter(buffer)) {
                            // Only the first segment is rewritten, hence the test for an empty
                            // path: "/C|/x" becomes "/C:/x", but "/a/C|" keeps its second segment
                            // as a name.
                            buffer[1] = ':';
                        }
                        // An empty buffer still adds its slash, which preserves the empty segment
                        // in "/a//b" and the closing slash of "/a/".
                        url_.path.push_back('/');
                        url_.path += buffer;
                    }
                    buffer.clear();
                    if (c == '?') {
                        url_.has_query = true;
                        st = state::query;
                    } else if (c == '#') {
                        url_.has_fragment = true;
                        st = state::fragment;
                    }
                } else {
                    // Take the segment's bytes up to the next delimiter at once.
                    std::ptrdiff_t end = segment_end(pointer + 1, override_state);
                    // Only a segment that starts with '.' or '%' can be a dot segment
                    // (percent-encoding never yields "%2E"), and a Windows drive letter
                    // matters only as a file URL's first segment. Any other segment goes
                    // straight into the path, together with the segments that follow
                    // it up to one that could be either.
                    if (buffer.empty() && c != '.' && c != '%' &&
                        !(url_.path.empty() && url_.scheme == "file")) {
                        // Only a '/' may be carried along in the run, since it is copied as it is;
                        // a backslash ends the run so that the next segment is written with a '/'.
                        // For "dir/page?q" the run is "dir/page", whereas "a/../b" stops after
                        // "a", so the path goes "/a", "", "/b".
                        while (end < length && input_[static_cast<std::size_t>(end)] == '/' &&
                               at(end + 1) != '.' && at(end + 1) != '%') {
                            end = segment_end(end + 1, override_state);
                        }
                        url_.path.push_back('/');
                        append_encoded(url_.path,
                                       input_.substr(static_cast<std::size_t>(pointer),
                                                     static_cast<std::size_t>(end - pointer)),
                                       encode_set::path);
                        segment_in_path = true;
                    } else {
                        // A segment that may be special waits in the buffer until its delimiter is
                        // seen. An ordinary name such as ".git" is then appended like any other.
                        append_encoded(buffer,
                                       input_.substr(static_cast<std::size_t>(pointer),
                                                     static_cast<std::size_t>(end - pointer)),
                                       encode_set::path);
                    }
                    pointer = end - 1;
                }
                break;

            case state::opaque_path:
                if (c == '?') {
                    url_.has_query = true;
                    st = state::query;
                } else if (c == '#') {
                    url_.has_fragment = true;
                    st = state::fragment;
                } else if (c == ' ') {
                    // Only a space directly before '?' or '#' is escaped, so in "x:a  ?q" the
                    // first space stays and the second becomes "%20". Spaces at the end of the
                    // input never get here, as they are trimmed before the run.
                    const int next = at(pointer + 1);
                    if (next == '?' || next == '#') {
                        url_.path += "%20";
                    } else {
                        url_.path.push_back(' ');
                    }
                } else if (c != eof) {
                    // Take the bytes up to the next '?', '#' or space at once.
                    const std::size_t end = find_byte(static_cast<std::size_t>(pointer) + 1,
                                                      query_or_fragment_byte | space_byte);
                    // The lighter set applies because an opaque path is not split into segments;
                    // '/' and dots have no meaning in it.
                    append_encoded(url_.path,
                                   input_.substr(static_cast<std::size_t>(pointer),
                                                 end - static_cast<std::size_t>(pointer)),
                                   encode_set::c0_control);
                    pointer = static_cast<std::ptrdiff_t>(end) - 1;
                }
                break;

            case state::query:
                if (c == '#') {
                    url_.has_fragment = true;
                    st = state::fragment;
                } else if (c != eof) {
                    // Takes all bytes up to '#', or to the end when there is none. The current
                    // byte is not '#', so the run is never empty.
                    const auto rest = input_.substr(static_cast<std::size_t>(pointer));
                    const auto run = rest.substr(0, rest.find('#'));
                    // The set depends on the scheme, which has been fixed by this point, either
                    // parsed or taken from the base.
                    append_encoded(url_.query, run,
                                   url_.special ? encode_set::special_query : encode_set::query);
                    pointer += static_cast<std::ptrdiff_t>(run.size()) - 1;
                }
                break;

            case state::fragment:
                if (c != eof) {
                    // Nothing ends a fragment, so the rest of the input goes in at once, further
                    // '#' signs included.
                    append_encoded(url_.fragment, input_.substr(static_cast<std::size_t>(pointer)),
                                   encode_set::fragment);
                    pointer = length - 1;
                }
                break;
        }
        if (pointer >= length) break;
    }
    return std::nullopt;
}

// The cast is needed where char is signed: bytes from 0x80 up would be negative there and would be
// trimmed as if they were controls.
bool is_c0_control_or_space(char c) noexcept { return static_cast<unsigned char>(c) <= 0x20; }
bool is_ascii_tab_or_newline(char c) noexcept { return c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// The record must already hold the scheme, the special flag and the host kind, which the path
// states read. Segments are appended to record.path, so text already in it stays in front. Unlike
// parse(), this does not trim spaces at either end.
void parse_path_override(url_record& record, std::string_view input) {
    std::string cleaned;
    for (char c : input) {
        if (!is_ascii_tab_or_newline(c)) cleaned.push_back(c);
    }
    // The parser keeps a view of `cleaned`, which therefore has to live until the run is over. A
    // null base is enough because path_start and the states that follow it do not read it.
    parser p(cleaned, nullptr, record);
    // The path start state cannot fail.
    (void)p.run(state::path_start, true);
}

}  // namespace whatwg::detail

namespace whatwg {
namespace {

// "Remove any leading and trailing C0 control or space from input."
std::string_view trim_c0_controls_and_spaces(std::string_view input) noexcept {
    while (!input.empty() && detail::is_c0_control_or_space(input.front())) input.remove_prefix(1);
    while (!input.empty() && detail::is_c0_control_or_space(input.back())) input.remove_suffix(1);
    // Still a view into the caller's bytes, and empty when the input held nothing but such bytes.
    return input;
}

// The rest of parse() for a trimmed input.
parse_result run_state_machine(std::string_view input, const url* base) {
    using namespace detail;
    // "Remove all ASCII tab or newline from input."
    // Inputs almost never hold any, so look for them (memchr) before copying.
    std::string cleaned;
    if (input.find('\t') != input.npos || input.find('\n') != input.npos ||
        input.find('\r') != input.npos) {
        cleaned.reserve(input.size());
        for (char c : input) {
            if (!is_ascii_tab_or_newline(c)) cleaned.push_back(c);
        }
        // From here on input refers to the local copy, which is declared outside the block so that
        // it outlives the run.
        input = cleaned;
    }
    url_record record;
    parser p(input, base, record);
    // A failed run returns before build_url, so a partly filled record never becomes a url.
    if (auto failed = p.run(state::scheme_start, false)) return to_parse_error(*failed);
    url result = build_url(record);
    // Checked again on the result because percent-encoding can turn one byte into three. Offsets
    // in url are 32-bit and 0xFFFFFFFF means "absent", so the length has to stay below that value.
    if (result.href().size() > std::numeric_limits<std::uint32_t>::max() - 1) {
        return to_parse_error(failure::input_too_long);
    }
    return result;
}

}  // namespace

parse_result parse(std::string_view input, const url* base) {
    // Comes first, so that no later step works on an input whose positions do not fit the 32-bit
    // offsets.
    if (input.size() > std::numeric_limits<std::uint32_t>::max() - 1) {
        return detail::to_parse_error(detail::failure::input_too_long);
    }
    input = trim_c0_controls_and_spaces(input);
    url result;
    // The shortcut is not given the base, so it may accept only inputs whose result does not
    // depend on one. When it returns false, result is dropped and the state machine starts on a
    // fresh record.
    if (detail::parse_common_case(input, result)) return result;
    return run_state_machine(input, base);
}

// Repeats the length check and the trimming of parse() but leaves out the shortcut, so the fuzz
// target can compare the two. A change to those steps in one function has to be made in the other
// as well.
parse_result detail::parse_by_state_machine(std::string_view input, const url* base) {
    if (input.size() > std::numeric_limits<std::uint32_t>::max() - 1) {
        return to_parse_error(failure::input_too_long);
    }
    return run_state_machine(trim_c0_controls_and_spaces(input), base);
}

}  // namespace whatwg
