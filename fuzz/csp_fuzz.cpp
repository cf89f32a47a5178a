// libFuzzer target: the Content-Security-Policy of built-in HTML pages. A
// written policy parses back to itself, and the nonce pass over an arbitrary
// page and configured policy gives every placeholder its own nonce, admits
// exactly those nonces and leaves every other directive as configured.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "asset_serving.h"
#include "content_security_policy.h"
#include "fuzz_check.h"
#include "unicode_text.h"

namespace {

using namespace quolvex;
using quolvex::fuzz::check;

// Quality 0 is the fastest setting, and the compression ratio does not matter here. `size` goes in
// as the buffer's capacity and comes back as the bytes written, to which the buffer is then cut.
std::vector<std::uint8_t> compress(std::string_view text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    const bool done = BrotliEncoderCompress(
        0, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    check(done, "the test page compresses");
    out.resize(size);
    return out;
}

// Counts matches that do not overlap, since each search resumes after the whole previous match:
// "aa" occurs once in "aaa".
std::size_t count(std::string_view text, std::string_view word) {
    std::size_t n = 0;
    for (std::size_t at = text.find(word); at != std::string_view::npos;
         at = text.find(word, at + word.size())) {
        ++n;
    }
    return n;
}

// Puts "0" for each placeholder and returns how many there were. The search resumes at `at + 1`,
// just past that single character, so the text after it is searched but never joined with what was
// replaced.
std::size_t replace_all(std::string& text, std::string_view placeholder) {
    std::size_t n = 0;
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + 1)) {
        text.replace(at, placeholder.size(), "0");
        ++n;
    }
    return n;
}

// The pointer refers into the policy passed in, so that policy must outlive it. Null means the
// directive is absent.
const csp_directive* find(const csp_policy& policy, std::string_view name) {
    const auto it = std::find_if(policy.begin(), policy.end(),
                                 [&](const csp_directive& d) { return d.name == name; });
    return it == policy.end() ? nullptr : &*it;
}

// The parsed forms are compared, not the texts, because arbitrary input need not be in the form
// that write_csp produces.
void check_round_trip(std::string_view text) {
    const csp_policy parsed = parse_csp(text);
    const std::string written = write_csp(parsed);
    check(parse_csp(written) == parsed, "a written policy parses back to itself", text);
    std::set<std::string_view> names;
    for (const csp_directive& directive : parsed) {
        check(!directive.name.empty(), "no directive without a name", text);
        check(names.insert(directive.name).second, "directive names are unique", text);
    }
}

// The nonce pass of one directive: the sources as configured, then 'self' unless
// present, then one nonce per placeholder in the order of the page.
void check_directive(const csp_policy& configured, const csp_policy& served, std::string_view name,
                     std::size_t placeholders, std::string_view body, std::string_view detail) {
    const csp_directive* before = find(configured, name);
    const csp_directive* after = find(served, name);
    if (placeholders == 0) {
        // The pointers come from two different policies, so they are equal only when both are
        // null; otherwise the contents are compared. A directive present on one side only fails.
        check(before == after || (before && after && *before == *after),
              "a directive without placeholders is left as configured", detail);
        return;
    }
    check(after != nullptr, "placeholders create their directive", detail);
    std::vector<std::string> expected = before ? before->sources : std::vector<std::string>{};
    if (std::find(expected.begin(), expected.end(), "'self'") == expected.end()) {
        expected.emplace_back("'self'");
    }
    // The count must be checked before the comparison below, as this form of std::equal reads
    // expected.size() elements from the served list without knowing its end.
    check(after->sources.size() == expected.size() + placeholders,
          "one nonce source per placeholder", detail);
    check(std::equal(expected.begin(), expected.end(), after->sources.begin()),
          "the configured sources and 'self' come first, unchanged", detail);
    std::set<std::string> nonces;
    for (std::size_t i = expected.size(); i < after->sources.size(); ++i) {
        const std::string& source = after->sources[i];
        // The prefix takes 7 characters and the closing quote 1, so a length above 9 means a value
        // of at least two characters.
        check(source.starts_with("'nonce-") && source.ends_with("'") && source.size() > 9,
              "the added sources are nonces", source);
        // Drops the 7 characters of the prefix and the closing quote: 'nonce-12345' has 13
        // characters, and substr(7, 5) leaves 12345.
        const std::string value = source.substr(7, source.size() - 8);
        check(value.find_first_not_of("0123456789") == std::string::npos, "a nonce is a number",
              value);
        // The set is local to this call, so nonces are compared within one directive, not between
        // scripts and styles.
        check(nonces.insert(value).second, "each placeholder gets its own nonce", detail);
        // A nonce admitted by the policy but missing from the page would mean that the two were
        // built from different values.
        check(body.find(value) != std::string_view::npos, "each admitted nonce is in the page",
              value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // Uses the whole input as a policy, before take_byte and take_field split it for the second
    // part.
    check_round_trip(input);

    // A page and a policy from the input; the first byte says which directives
    // the configuration keeps unmodified.
    const unsigned char flags = quolvex::fuzz::take_byte(input);
    const std::string_view policy_text = quolvex::fuzz::take_field(input);
    const std::string_view page = input;

    const std::vector<std::uint8_t> brotli = compress(page);
    // With a single file in the table, the lookup of "/" below has only one page it can give.
    const asset_file files[] = {{"/index.html", brotli}};
    const asset_table table{files, {}, {}};
    security_config security;
    security.content_security_policy = std::string(policy_text);
    // Bit 0 keeps script-src as configured and bit 1 keeps style-src, so flags of 3 switch the
    // nonce pass off for both.
    if (flags & 1) security.csp_modification_disabled.insert("script-src");
    if (flags & 2) security.csp_modification_disabled.insert("style-src");

    auto served = resolve_asset(table, security, "/");
    check(served.has_value(), "a valid page is always served", page);
    check(served->key == "/index.html", "the page is the table's only page", page);
    check(served->content_security_policy.has_value(), "an HTML page carries the policy", page);

    // A model of the pass: script placeholders are replaced first, then style
    // placeholders, each left to right; a placeholder that shares its "__" with
    // the one before it goes with that one.
    const bool scripts_kept = flags & 1;
    const bool styles_kept = flags & 2;
    // The model works on the decoded text, so the counts and sizes below are not compared with raw
    // bytes that may be invalid UTF-8.
    std::string model = utf8_decode_lossy(page);
    // A kept directive counts as 0 placeholders, which makes check_directive demand that it stays
    // as configured. The order of these two lines matters: replacing a script placeholder can use
    // up the "__" that a style placeholder would begin with.
    const std::size_t scripts = scripts_kept ? 0 : replace_all(model, script_nonce_placeholder);
    const std::size_t styles = styles_kept ? 0 : replace_all(model, style_nonce_placeholder);
    const csp_policy configured = parse_csp(policy_text);
    const csp_policy result = parse_csp(*served->content_security_policy);
    const std::string detail = std::string(policy_text) + " | " + std::string(page);

    // Compared with the model and not with zero, since a kept directive leaves its placeholders in
    // the page and in the model alike.
    check(count(served->body, script_nonce_placeholder) == count(model, script_nonce_placeholder),
          "script placeholders are all replaced, unless the directive is kept", detail);
    check(count(served->body, style_nonce_placeholder) == count(model, style_nonce_placeholder),
          "style placeholders are all replaced, unless the directive is kept", detail);
    // The model holds one character for each replaced placeholder and a nonce is never shorter
    // than that, so the served page cannot be smaller.
    check(served->body.size() >= model.size(), "nonces stand where the placeholders stood", detail);
    check_directive(configured, result, "script-src", scripts, served->body, detail);
    check_directive(configured, result, "style-src", styles, served->body, detail);
    // script-src and style-src were settled by check_directive, so they are passed over; any other
    // configured directive must come through with the same name and sources.
    for (const csp_directive& directive : configured) {
        if (directive.name == "script-src" || directive.name == "style-src") continue;
        const csp_directive* after = find(result, directive.name);
        check(after != nullptr && *after == directive, "other directives are left as configured",
              detail);
    }
    return 0;
}
