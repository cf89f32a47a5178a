/*
 * Chooses the content type of a file from its bytes and its name. asset_content_type asks sniff
 * first, which tries the HTML tags, then the signature table row by row, then the MP4 and WebM
 * checks, and takes the first match. When sniffing finds nothing, or only plain text,
 * type_by_extension decides from the name, and it always has an answer. The functions share
 * constant tables only, and the types returned are views of string literals, so they outlive the
 * arguments.
 */
#include "content_type.h"

#include <cstddef>
#include <cstdint>

#include "whatwg/ascii.h"

namespace quolvex {
namespace {

using namespace std::string_view_literals;

// Content sniffing
// https://mimesniff.spec.whatwg.org/#matching-a-mime-type-pattern
// Pattern, mask (empty: all 0xFF) and the leading bytes to ignore. The rows follow
// the standard's tables for unknown types (XML, PDF, PostScript, byte order
// marks), images, audio and video, fonts and archives, then a few well-known
// formats of our own choosing: more archives, office documents, executables and
// shell scripts. HTML and the MP4/WebM checks are algorithms of their own below.

enum class leading { none, whitespace };

struct signature {
    // Patterns may contain zero bytes, so they are written with the sv suffix; a plain literal
    // would end at the first zero.
    std::string_view pattern;
    // When not empty it must be as long as the pattern, since both are read with the same index.
    // Where it is zero the pattern must be zero too, because the mask is applied to the input
    // only.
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
    {"FORM\x00\x00\x00\x00"
     "AIFF"sv,
     "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, leading::none, "audio/aiff"},
    {"ID3"sv, {}, leading::none, "audio/mpeg"},
    {"OggS\x00"sv, {}, leading::none, "application/ogg"},
    {"MThd\x00\x00\x00\x06"sv, {}, leading::none, "audio/midi"},
    {"RIFF\x00\x00\x00\x00"
     "AVI "sv,
     "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, leading::none, "video/avi"},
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
    {"\xFD"
     "7zXZ\x00"sv,
     {},
     leading::none,
     "application/x-xz"},
    {"\x28\xB5\x2F\xFD"sv, {}, leading::none, "application/zstd"},
    {"ustar"sv, {}, leading::none, "application/x-tar", 257},
    // Documents (legacy office files are OLE compound files)
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, {}, leading::none, "application/x-ole-storage"},
    {"{\\rtf"sv, {}, leading::none, "application/rtf"},
    // Executables and scripts
    {"\x7F"
     "ELF"sv,
     {},
     leading::none,
     "application/x-executable"},
    {"\xCF\xFA\xED\xFE"sv, {}, leading::none, "application/x-mach-binary"},
    {"\xCE\xFA\xED\xFE"sv, {}, leading::none, "application/x-mach-binary"},
    {"\xFE\xED\xFA\xCF"sv, {}, leading::none, "application/x-mach-binary"},
    {"\xFE\xED\xFA\xCE"sv, {}, leading::none, "application/x-mach-binary"},
    {"MZ"sv, {}, leading::none, "application/vnd.microsoft.portable-executable"},
    {"\x00"
     "asm"sv,
     {},
     leading::none,
     "application/wasm"},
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
    // The first test keeps the subtraction from wrapping: a file of 100 bytes is already shorter
    // than the tar row's offset of 257 and fails here.
    if (input.size() < s || input.size() - s < row.pattern.size()) return false;
    for (std::size_t p = 0; p < row.pattern.size(); ++p, ++s) {
        // Adding 0u gives both branches the type unsigned. A mask byte of 0x00 turns whatever the
        // input holds into 0, which is how the four bytes after "RIFF" may have any value.
        const auto mask = row.mask.empty() ? 0xFFu : static_cast<unsigned char>(row.mask[p]) + 0u;
        // The cast matters where char is signed: there 0xFF would become a negative number and
        // bring in high bits that no pattern byte has.
        const auto masked = static_cast<unsigned char>(input[s]) & mask;
        if (masked != static_cast<unsigned char>(row.pattern[p])) return false;
    }
    return true;
}

// https://mimesniff.spec.whatwg.org/#identifying-a-resource-with-an-unknown-mime-type
// The HTML rows: after leading whitespace, one of these tags in any ASCII case,
// then a tag-terminating byte (space or ">").
constexpr std::string_view html_tags[] = {
    "<!DOCTYPE HTML", "<HTML", "<HEAD",  "<SCRIPT", "<IFRAME", "<H1",   "<DIV", "<FONT",
    "<TABLE",         "<A",    "<STYLE", "<TITLE",  "<B",      "<BODY", "<BR",  "<P",
    "<!--",
};

bool looks_like_html(std::string_view input) noexcept {
    std::size_t s = 0;
    while (s < input.size() && is_whitespace_byte(static_cast<unsigned char>(input[s]))) ++s;
    const std::string_view rest = input.substr(s);
    for (std::string_view tag : html_tags) {
        // One byte beyond the tag is required, as the terminator is read below; an input that ends
        // right after "<html" is not taken for HTML.
        if (rest.size() <= tag.size()) continue;
        const bool same = whatwg::equals_ignoring_ascii_case(tag, rest.substr(0, tag.size()));
        const char terminator = rest[tag.size()];
        // The terminator keeps short tags from matching longer ones: "<body>" fails for "<B"
        // because "o" follows, and matches at "<BODY". The order of the tags therefore does not
        // matter.
        if (same && (terminator == ' ' || terminator == '>')) return true;
    }
    return false;
}

// https://mimesniff.spec.whatwg.org/#signature-for-mp4
bool matches_mp4(std::string_view input) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
    // The fixed reads below reach up to byte 10, so this test has to come before them.
    if (input.size() < 12) return false;
    const std::uint32_t box_size = (std::uint32_t{byte(0)} << 24) | (std::uint32_t{byte(1)} << 16) |
                                   (std::uint32_t{byte(2)} << 8) | std::uint32_t{byte(3)};
    // The first four bytes are the box's length, most significant byte first. The box must lie
    // wholly within the input and be a multiple of 4 long, which keeps each three-byte read in the
    // loop in range.
    if (input.size() < box_size || box_size % 4 != 0) return false;
    if (input.substr(4, 4) != "ftyp") return false;
    if (input.substr(8, 3) == "mp4") return true;
    // Bytes 12 to 15 hold the minor version, not a brand, and are passed over. A box of 24 bytes
    // has its further brands read at 16 and 20.
    for (std::size_t read = 16; read < box_size; read += 4) {
        if (input.substr(read, 3) == "mp4") return true;
    }
    return false;
}

// https://mimesniff.spec.whatwg.org/#signature-for-webm
bool matches_webm(std::string_view input) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
    if (input.size() < 4 || input.substr(0, 4) != "\x1A\x45\xDF\xA3"sv) return false;
    // Looks for a pair of bytes near the start of the input; iter + 1 is tested so that the second
    // byte of the pair exists.
    for (std::size_t iter = 4; iter + 1 < input.size() && iter < 38; ++iter) {
        if (byte(iter) != 0x42 || byte(iter + 1) != 0x82) continue;
        iter += 2;
        if (iter >= input.size()) break;
        // "parse a vint": the number of leading zero bits of the first byte, plus one.
        std::size_t number_size = 1;
        // A first byte of 0x84 has its top bit set and gives 1; 0x40 gives 2. The limit of 8 ends
        // the loop for a zero byte, which has no set bit to stop at.
        for (unsigned mask = 0x80; number_size < 8 && (byte(iter) & mask) == 0; mask >>= 1) {
            ++number_size;
        }
        iter += number_size;
        // Fewer than four bytes are left, too few for "webm".
        if (iter + 4 > input.size()) break;
        // "matching a padded sequence": leading zero bytes are skipped.
        while (iter < input.size() && byte(iter) == 0) ++iter;
        // The first pair whose value can be read decides; later pairs are not tried. If skipping
        // the zeros left fewer than four bytes, starts_with is simply false.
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
    // An empty view means that nothing was recognised, and the caller then turns to the name.
    return {};
}

std::string_view type_by_extension(std::string_view name) noexcept {
    const std::size_t dot = name.rfind('.');
    // "app.min.js" gives "js". A name without a dot is looked up whole, so "json" finds the JSON
    // row. The comparison is exact, and the table is in lower case.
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
    // Also reached by an empty extension, as in a name that ends with a dot.
    return "text/html";
}

}  // namespace

std::string_view asset_content_type(std::string_view content, std::string_view name) noexcept {
    // An SVG file often begins with "<?xml", which sniffing would report as text/xml, so its name
    // decides instead.
    if (!name.ends_with(".svg")) {
        const std::string_view sniffed = sniff(content);
        // Sniffing answers text/plain only for a byte order mark, which tells the encoding but not
        // the kind of file. A style sheet that starts with one thus still gets text/css from its
        // name.
        if (!sniffed.empty() && sniffed != "text/plain") return sniffed;
    }
    return type_by_extension(name);
}

}  // namespace quolvex
