#include "asset_serving.h"

#include <brotli/decode.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

namespace quolvex {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view not_found_prefix = "asset not found: ";
constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

bool ascii_equal_ignoring_case(unsigned char a, unsigned char b) noexcept {
    auto lower = [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
    };
    return lower(a) == lower(b);
}

// ---------------------------------------------------------------------------
// Percent-decoding
// https://url.spec.whatwg.org/#percent-decode
// "If byte is 0x25 (%) and the next two bytes are ASCII hex digits, append the
// byte they encode; otherwise append byte."

int hex_value(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decode(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '%' && input.size() - i >= 3) {
            const int high = hex_value(input[i + 1]);
            const int low = hex_value(input[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(input[i]);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Lookup

const asset_file* find_file(const asset_table& table, std::string_view key) noexcept {
    for (const asset_file& file : table.files) {
        if (file.key == key) return &file;
    }
    return nullptr;
}

std::string key_of(std::string_view name) {
    if (name.starts_with('/')) return std::string(name);
    std::string key = "/";
    key += name;
    return key;
}

struct found_file {
    std::string key;
    std::string body;
};

// Tries the keys in order; a file that does not decompress counts as absent.
std::optional<found_file> look_up(const asset_table& table, std::string_view name) {
    const std::array<std::string, 4> keys = {key_of(name), key_of(std::string(name) + ".html"),
                                             key_of(std::string(name) + "/index.html"),
                                             "/index.html"};
    for (const std::string& key : keys) {
        const asset_file* file = find_file(table, key);
        if (file == nullptr) continue;
        auto body = brotli_decompress(file->brotli);
        if (body) return found_file{key, std::move(body).value()};
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Content-Security-Policy of HTML pages

result<std::string> make_nonce() {
    std::uint64_t number = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&number);
    std::size_t filled = 0;
    while (filled < sizeof number) {
        const ssize_t got = getrandom(bytes + filled, sizeof number - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return error{error_kind::platform,
                         std::string("reading the random source failed: ") + std::strerror(errno)};
        }
        filled += static_cast<std::size_t>(got);
    }
    return std::to_string(number);
}

// Replaces each occurrence of `placeholder` with a fresh nonce and returns the nonces.
result<std::vector<std::string>> replace_placeholders(std::string& text,
                                                      std::string_view placeholder) {
    std::vector<std::string> nonces;
    std::size_t at = text.find(placeholder);
    while (at != std::string::npos) {
        auto nonce = make_nonce();
        if (!nonce) return std::move(nonce).error();
        text.replace(at, placeholder.size(), nonce.value());
        const std::size_t next = at + nonce->size();
        nonces.push_back(std::move(nonce).value());
        at = text.find(placeholder, next);
    }
    return nonces;
}

csp_directive& directive_named(csp_policy& policy, std::string_view name) {
    auto it = std::find_if(policy.begin(), policy.end(),
                           [&](const csp_directive& d) { return d.name == name; });
    if (it != policy.end()) return *it;
    return policy.emplace_back(csp_directive{std::string(name), {}});
}

// One pass for "script-src" or "style-src": nonces for the placeholders, then
// "'self'" (so that the page's own files stay admitted once a hash or nonce is
// present), the nonces and the hashes.
status extend_directive(std::string& text, csp_policy& policy, std::string_view directive,
                        std::string_view placeholder, const std::vector<std::string_view>& hashes) {
    auto nonces = replace_placeholders(text, placeholder);
    if (!nonces) return std::move(nonces).error();
    if (nonces->empty() && hashes.empty()) return {};
    csp_directive& target = directive_named(policy, directive);
    if (std::find(target.sources.begin(), target.sources.end(), "'self'") ==
        target.sources.end()) {
        target.sources.emplace_back("'self'");
    }
    for (const std::string& nonce : nonces.value()) {
        target.sources.push_back("'nonce-" + nonce + "'");
    }
    for (std::string_view hash : hashes) target.sources.emplace_back(hash);
    return {};
}

struct html_page {
    std::string body;
    std::string policy;
};

result<html_page> apply_policy(std::string_view bytes, std::string_view key,
                               const asset_table& table, const security_config& security,
                               std::string_view policy_text) {
    html_page page{utf8_decode_lossy(bytes), {}};
    csp_policy policy = parse_csp(policy_text);

    std::vector<std::string_view> script_hashes;
    std::vector<std::string_view> style_hashes;
    auto gather = [&](std::span<const csp_hash> hashes) {
        for (const csp_hash& hash : hashes) {
            (hash.kind == hash_kind::script ? script_hashes : style_hashes)
                .push_back(hash.source);
        }
    };
    gather(table.global_hashes);
    for (const page_hashes& list : table.page_hash_lists) {
        if (list.key == key) gather(list.hashes);
    }

    if (!security.csp_modification_disabled.contains("script-src")) {
        auto done = extend_directive(page.body, policy, "script-src", script_nonce_placeholder,
                                     script_hashes);
        if (!done) return std::move(done).error();
    }
    if (!security.csp_modification_disabled.contains("style-src")) {
        auto done = extend_directive(page.body, policy, "style-src", style_nonce_placeholder,
                                     style_hashes);
        if (!done) return std::move(done).error();
    }
    page.policy = write_csp(policy);
    return page;
}

// ---------------------------------------------------------------------------
// Content sniffing
// https://mimesniff.spec.whatwg.org/#matching-a-mime-type-pattern
// Pattern, mask (empty: all 0xFF) and the leading bytes to ignore. The rows follow
// the standard's tables for unknown types (XML, PDF, PostScript, byte order
// marks), images, audio and video, fonts and archives, then a few well-known
// formats of our own choosing: more archives, office documents, executables and
// shell scripts. HTML and the MP4/WebM checks are algorithms of their own below.

enum class leading { none, whitespace };

struct signature {
    std::string_view pattern;
    std::string_view mask;
    leading ignore;
    std::string_view type;
    std::size_t offset = 0;  // where the pattern starts; for "ustar" inside a tar header
};

// ICO is given its IANA-registered name, the same as the extension table's.
constexpr signature signatures[] = {
    {"<?xml"sv, {}, leading::whitespace, "text/xml"},
    {"%PDF-"sv, {}, leading::none, "application/pdf"},
    {"%!PS-Adobe-"sv, {}, leading::none, "application/postscript"},
    {"\xFE\xFF"sv, {}, leading::none, "text/plain"},
    {"\xFF\xFE"sv, {}, leading::none, "text/plain"},
    {"\xEF\xBB\xBF"sv, {}, leading::none, "text/plain"},
    // Images
    {"\x00\x00\x01\x00"sv, {}, leading::none, "image/vnd.microsoft.icon"},
    {"\x00\x00\x02\x00"sv, {}, leading::none, "image/vnd.microsoft.icon"},
    {"BM"sv, {}, leading::none, "image/bmp"},
    {"GIF87a"sv, {}, leading::none, "image/gif"},
    {"GIF89a"sv, {}, leading::none, "image/gif"},
    {"RIFF\x00\x00\x00\x00WEBPVP"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv,
     leading::none, "image/webp"},
    {"\x89PNG\r\n\x1A\n"sv, {}, leading::none, "image/png"},
    {"\xFF\xD8\xFF"sv, {}, leading::none, "image/jpeg"},
    // Audio and video
    {"FORM\x00\x00\x00\x00" "AIFF"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
     leading::none, "audio/aiff"},
    {"ID3"sv, {}, leading::none, "audio/mpeg"},
    {"OggS\x00"sv, {}, leading::none, "application/ogg"},
    {"MThd\x00\x00\x00\x06"sv, {}, leading::none, "audio/midi"},
    {"RIFF\x00\x00\x00\x00" "AVI "sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
     leading::none, "video/avi"},
    {"RIFF\x00\x00\x00\x00WAVE"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
     leading::none, "audio/wave"},
    // Fonts
    {"\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
     "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00LP"sv,
     "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
     "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xFF"sv,
     leading::none, "application/vnd.ms-fontobject"},
    {"\x00\x01\x00\x00"sv, {}, leading::none, "font/ttf"},
    {"OTTO"sv, {}, leading::none, "font/otf"},
    {"ttcf"sv, {}, leading::none, "font/collection"},
    {"wOFF"sv, {}, leading::none, "font/woff"},
    {"wOF2"sv, {}, leading::none, "font/woff2"},
    // Archives
    {"\x1F\x8B\x08"sv, {}, leading::none, "application/x-gzip"},
    {"PK\x03\x04"sv, {}, leading::none, "application/zip"},
    {"Rar \x1A\x07\x00"sv, {}, leading::none, "application/x-rar-compressed"},
    {"7z\xBC\xAF\x27\x1C"sv, {}, leading::none, "application/x-7z-compressed"},
    {"BZh"sv, {}, leading::none, "application/x-bzip2"},
    {"\xFD" "7zXZ\x00"sv, {}, leading::none, "application/x-xz"},
    {"\x28\xB5\x2F\xFD"sv, {}, leading::none, "application/zstd"},
    {"ustar"sv, {}, leading::none, "application/x-tar", 257},
    // Documents (legacy office files are OLE compound files)
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, {}, leading::none, "application/x-ole-storage"},
    {"{\\rtf"sv, {}, leading::none, "application/rtf"},
    // Executables and scripts
    {"\x7F" "ELF"sv, {}, leading::none, "application/x-executable"},
    {"\xCF\xFA\xED\xFE"sv, {}, leading::none, "application/x-mach-binary"},
    {"\xCE\xFA\xED\xFE"sv, {}, leading::none, "application/x-mach-binary"},
    {"\xFE\xED\xFA\xCF"sv, {}, leading::none, "application/x-mach-binary"},
    {"\xFE\xED\xFA\xCE"sv, {}, leading::none, "application/x-mach-binary"},
    {"MZ"sv, {}, leading::none, "application/vnd.microsoft.portable-executable"},
    {"\x00" "asm"sv, {}, leading::none, "application/wasm"},
    {"#!"sv, {}, leading::none, "text/x-shellscript"},
};

bool is_whitespace_byte(unsigned char c) noexcept {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

// https://mimesniff.spec.whatwg.org/#pattern-matching-algorithm
bool matches(std::string_view input, const signature& row) noexcept {
    std::size_t s = row.offset;
    if (row.ignore == leading::whitespace) {
        while (s < input.size() && is_whitespace_byte(static_cast<unsigned char>(input[s]))) ++s;
    }
    if (input.size() < s || input.size() - s < row.pattern.size()) return false;
    for (std::size_t p = 0; p < row.pattern.size(); ++p, ++s) {
        const auto mask =
            row.mask.empty() ? 0xFFu : static_cast<unsigned char>(row.mask[p]) + 0u;
        const auto masked = static_cast<unsigned char>(input[s]) & mask;
        if (masked != static_cast<unsigned char>(row.pattern[p])) return false;
    }
    return true;
}

// https://mimesniff.spec.whatwg.org/#identifying-a-resource-with-an-unknown-mime-type
// The HTML rows: after leading whitespace, one of these tags in any ASCII case,
// then a tag-terminating byte (space or ">").
constexpr std::string_view html_tags[] = {
    "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE",
    "<A",             "<STYLE", "<TITLE", "<B",   "<BODY",  "<BR",    "<P",  "<!--",
};

bool looks_like_html(std::string_view input) noexcept {
    std::size_t s = 0;
    while (s < input.size() && is_whitespace_byte(static_cast<unsigned char>(input[s]))) ++s;
    const std::string_view rest = input.substr(s);
    for (std::string_view tag : html_tags) {
        if (rest.size() <= tag.size()) continue;
        const bool same = std::equal(tag.begin(), tag.end(), rest.begin(), [](char a, char b) {
            return ascii_equal_ignoring_case(static_cast<unsigned char>(a),
                                             static_cast<unsigned char>(b));
        });
        const char terminator = rest[tag.size()];
        if (same && (terminator == ' ' || terminator == '>')) return true;
    }
    return false;
}

// https://mimesniff.spec.whatwg.org/#signature-for-mp4
bool matches_mp4(std::string_view input) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
    if (input.size() < 12) return false;
    const std::uint32_t box_size = (std::uint32_t{byte(0)} << 24) | (std::uint32_t{byte(1)} << 16) |
                                   (std::uint32_t{byte(2)} << 8) | std::uint32_t{byte(3)};
    if (input.size() < box_size || box_size % 4 != 0) return false;
    if (input.substr(4, 4) != "ftyp") return false;
    if (input.substr(8, 3) == "mp4") return true;
    for (std::size_t read = 16; read < box_size; read += 4) {
        if (input.substr(read, 3) == "mp4") return true;
    }
    return false;
}

// https://mimesniff.spec.whatwg.org/#signature-for-webm
bool matches_webm(std::string_view input) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
    if (input.size() < 4 || input.substr(0, 4) != "\x1A\x45\xDF\xA3"sv) return false;
    for (std::size_t iter = 4; iter + 1 < input.size() && iter < 38; ++iter) {
        if (byte(iter) != 0x42 || byte(iter + 1) != 0x82) continue;
        iter += 2;
        if (iter >= input.size()) break;
        // "parse a vint": the number of leading zero bits of the first byte, plus one.
        std::size_t number_size = 1;
        for (unsigned mask = 0x80; number_size < 8 && (byte(iter) & mask) == 0; mask >>= 1) {
            ++number_size;
        }
        iter += number_size;
        if (iter + 4 > input.size()) break;
        // "matching a padded sequence": leading zero bytes are skipped.
        while (iter < input.size() && byte(iter) == 0) ++iter;
        return input.substr(iter).starts_with("webm");
    }
    return false;
}

std::string_view sniff(std::string_view content) noexcept {
    if (looks_like_html(content)) return "text/html";
    for (const signature& row : signatures) {
        if (matches(content, row)) return row.type;
    }
    if (matches_mp4(content)) return "video/mp4";
    if (matches_webm(content)) return "video/webm";
    return {};
}

std::string_view type_by_extension(std::string_view name) noexcept {
    const std::size_t dot = name.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot + 1);
    struct row {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr row table[] = {
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"css", "text/css"},
        {"less", "text/css"},
        {"sass", "text/css"},
        {"styl", "text/css"},
        {"csv", "text/csv"},
        {"html", "text/html"},
        {"ico", "image/vnd.microsoft.icon"},
        {"json", "application/json"},
        {"jsonld", "application/ld+json"},
        {"mp4", "video/mp4"},
        {"bin", "application/octet-stream"},
        {"rtf", "application/rtf"},
        {"svg", "image/svg+xml"},
        {"txt", "text/plain"},
    };
    for (const row& r : table) {
        if (r.extension == extension) return r.type;
    }
    return "text/html";
}

// Every answer of the scheme is for the window's own pages only: another origin
// can neither run it as a script or style, nor frame it, nor make it sniff.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> confinement_headers = {{
    {"cross-origin-resource-policy", "same-origin"},
    {"x-content-type-options", "nosniff"},
    {"x-frame-options", "DENY"},
}};

void add_confinement_headers(asset_response& response) {
    for (const auto& [name, value] : confinement_headers) {
        response.headers.emplace_back(std::string(name), std::string(value));
    }
}

bool is_confinement_header(std::string_view lower_name) noexcept {
    for (const auto& header : confinement_headers) {
        if (header.first == lower_name) return true;
    }
    return false;
}

asset_response error_response(std::string message, std::string_view window_origin) {
    asset_response response;
    response.status = 500;
    response.headers = {{"content-type", "text/plain"},
                        {"access-control-allow-origin", std::string(window_origin)}};
    add_confinement_headers(response);
    response.body = std::move(message);
    return response;
}

std::string lower_case(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------

result<std::string> brotli_decompress(std::span<const std::uint8_t> compressed) {
    const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) throw std::bad_alloc();
    std::string out;
    std::size_t available_in = compressed.size();
    const std::uint8_t* next_in = compressed.data();
    BrotliDecoderResult outcome = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    // One pass over the input; the output grows in chunks as the decoder asks.
    while (outcome == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        const std::size_t used = out.size();
        out.resize(used + std::max<std::size_t>(4096, compressed.size() * 4));
        std::size_t available_out = out.size() - used;
        auto* next_out = reinterpret_cast<std::uint8_t*>(out.data() + used);
        outcome = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out,
                                                &next_out, nullptr);
        out.resize(out.size() - available_out);
    }
    // Trailing bytes after the end of the stream also mean the data is not what was packed.
    if (outcome != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) {
        return error{error_kind::invalid_input, "invalid Brotli data"};
    }
    return out;
}

// https://encoding.spec.whatwg.org/#utf-8-decoder
std::string utf8_decode_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t needed = 0;
    std::size_t start = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (needed == 0) {
            start = i;
            if (b <= 0x7F) {
                out.push_back(static_cast<char>(b));
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                if (b == 0xE0) lower = 0xA0;
                if (b == 0xED) upper = 0x9F;
                needed = 2;
            } else if (b >= 0xF0 && b <= 0xF4) {
                if (b == 0xF0) lower = 0x90;
                if (b == 0xF4) upper = 0x8F;
                needed = 3;
            } else {
                out.append(replacement_character);
            }
            continue;
        }
        if (b < lower || b > upper) {
            // "Restore byte to ioQueue": the byte starts over after the error.
            needed = 0;
            lower = 0x80;
            upper = 0xBF;
            out.append(replacement_character);
            --i;
            continue;
        }
        lower = 0x80;
        upper = 0xBF;
        if (i - start == needed) {
            out.append(bytes.substr(start, needed + 1));
            needed = 0;
        }
    }
    if (needed != 0) out.append(replacement_character);
    return out;
}

std::string_view request_path(std::string_view request_url) noexcept {
    const std::string_view text = request_url.substr(0, request_url.find_first_of("?#"));
    if (!text.starts_with(local_page_origin)) return {};
    return text.substr(local_page_origin.size());
}

csp_policy parse_csp(std::string_view text) {
    csp_policy policy;
    constexpr std::string_view whitespace = " \t\n\f\r";
    while (true) {
        const std::size_t end = text.find(';');
        std::string_view piece = text.substr(0, end);
        const std::size_t first = piece.find_first_not_of(whitespace);
        if (first != std::string_view::npos) {
            piece = piece.substr(first, piece.find_last_not_of(whitespace) - first + 1);
            csp_directive directive;
            std::size_t space = piece.find(' ');
            directive.name = std::string(piece.substr(0, space));
            while (space != std::string_view::npos) {
                const std::size_t from = space + 1;
                space = piece.find(' ', from);
                directive.sources.emplace_back(piece.substr(from, space - from));
            }
            // A later directive of the same name replaces the earlier one.
            directive_named(policy, directive.name) = std::move(directive);
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return policy;
}

std::string write_csp(const csp_policy& policy) {
    std::string out;
    for (const csp_directive& directive : policy) {
        if (!out.empty()) out += "; ";
        out += directive.name;
        for (const std::string& source : directive.sources) {
            out += ' ';
            out += source;
        }
    }
    return out;
}

std::string_view asset_content_type(std::string_view content, std::string_view name) noexcept {
    if (!name.ends_with(".svg")) {
        const std::string_view sniffed = sniff(content);
        if (!sniffed.empty() && sniffed != "text/plain") return sniffed;
    }
    return type_by_extension(name);
}

result<served_file> resolve_asset(const asset_table& table, const security_config& security,
                                  std::string_view path) {
    if (path.ends_with('/')) path.remove_suffix(1);
    const std::string decoded = utf8_decode_lossy(percent_decode(path));
    std::string_view name = decoded;
    if (name.empty()) {
        name = "index.html";
    } else if (name.starts_with('/')) {
        name.remove_prefix(1);
    }

    auto found = look_up(table, name);
    if (!found) return error{error_kind::invalid_input, std::string(not_found_prefix) + std::string(name)};

    served_file file{std::move(found->key), std::string(name), std::move(found->body), {}, {}};
    if (file.key.ends_with(".html") && security.content_security_policy) {
        auto page = apply_policy(file.body, file.key, table, security,
                                 *security.content_security_policy);
        if (!page) return std::move(page).error();
        file.body = std::move(page->body);
        file.content_security_policy = std::move(page->policy);
    }
    file.content_type = std::string(asset_content_type(file.body, file.name));
    return file;
}

asset_response serve_asset_request(std::string_view request_url, const asset_table& table,
                                   const security_config& security,
                                   std::string_view window_origin) noexcept {
    try {
        auto file = resolve_asset(table, security, request_path(request_url));
        if (!file) return error_response(std::move(file).error().message, window_origin);

        asset_response response;
        response.status = 200;
        for (const auto& [name, value] : security.extra_headers) {
            std::string lower = lower_case(name);
            if (!is_confinement_header(lower)) response.headers.emplace_back(std::move(lower), value);
        }
        response.headers.emplace_back("access-control-allow-origin", std::string(window_origin));
        response.headers.emplace_back("content-type", std::move(file->content_type));
        if (file->content_security_policy) {
            response.headers.emplace_back("content-security-policy",
                                          std::move(*file->content_security_policy));
        }
        add_confinement_headers(response);
        response.body = std::move(file->body);
        return response;
    } catch (const std::exception& failure) {
        return error_response(failure.what(), window_origin);
    }
}

}  // namespace quolvex
