/*
 * Builds the policy header of an HTML page together with the page text that fits it.
 * apply_content_security_policy parses the configured policy, collects the hashes that concern the
 * page, and runs extend_directive once for scripts and once for styles. Each run changes the page
 * text and the parsed policy together, so that every nonce written into the text is also admitted
 * by the directive. The policy is turned back into text last, once both runs are done.
 */
#include "content_security_policy.h"

#include <algorithm>
#include <cstdint>

#include "random_source.h"

namespace quolvex {
namespace {

result<std::string> make_nonce() {
    // 8 bytes read as a number in the machine's byte order, written in decimal.
    std::uint64_t number = 0;
    auto filled = fill_random(std::as_writable_bytes(std::span(&number, 1)));
    if (!filled) return std::move(filled).error();
    return std::to_string(number);
}

// Replaces each occurrence of `placeholder` with a fresh nonce and returns the nonces.
result<std::vector<std::string>> replace_placeholders(std::string& text,
                                                      std::string_view placeholder) {
    std::vector<std::string> nonces;
    std::size_t at = text.find(placeholder);
    while (at != std::string::npos) {
        auto nonce = make_nonce();
        // The text may be half replaced at this point; the error travels up and the page is
        // dropped with it.
        if (!nonce) return std::move(nonce).error();
        text.replace(at, placeholder.size(), nonce.value());
        // The search goes on behind the inserted digits. The length is taken here because the next
        // line moves the nonce away.
        const std::size_t next = at + nonce->size();
        nonces.push_back(std::move(nonce).value());
        at = text.find(placeholder, next);
    }
    return nonces;
}

// Finds the directive or appends an empty one. The reference points into the vector, so it holds
// only until the policy next grows.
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
    // With nothing to admit the policy stays as configured, and no directive is added for its own
    // sake.
    if (nonces->empty() && hashes.empty()) return {};
    csp_directive& target = directive_named(policy, directive);
    if (std::find(target.sources.begin(), target.sources.end(), "'self'") == target.sources.end()) {
        target.sources.emplace_back("'self'");
    }
    for (const std::string& nonce : nonces.value()) {
        target.sources.push_back("'nonce-" + nonce + "'");
    }
    for (std::string_view hash : hashes) target.sources.emplace_back(hash);
    return {};
}

}  // namespace

csp_policy parse_csp(std::string_view text) {
    csp_policy policy;
    constexpr std::string_view whitespace = " \t\n\f\r";
    while (true) {
        const std::size_t end = text.find(';');
        std::string_view piece = text.substr(0, end);
        const std::size_t first = piece.find_first_not_of(whitespace);
        if (first != std::string_view::npos) {
            // A character other than whitespace was found, so the search from the end succeeds too
            // and the length is at least 1.
            piece = piece.substr(first, piece.find_last_not_of(whitespace) - first + 1);
            csp_directive directive;
            std::size_t space = piece.find(' ');
            directive.name = std::string(piece.substr(0, space));
            // For "img-src 'self' data:" space is 7, then 14, then npos. In the last round the
            // count passed to substr is far too large, and substr cuts it to the end of the piece.
            while (space != std::string_view::npos) {
                const std::size_t from = space + 1;
                space = piece.find(' ', from);
                directive.sources.emplace_back(piece.substr(from, space - from));
            }
            // A later directive of the same name replaces the earlier one.
            directive_named(policy, directive.name) = std::move(directive);
        }
        // Tested after the piece is handled, so the text behind the last ";" counts as well; if it
        // is blank, as after a closing ";", it adds nothing.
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

result<policed_page> apply_content_security_policy(std::string text, std::string_view key,
                                                   const asset_table& table,
                                                   const security_config& security,
                                                   std::string_view policy_text) {
    policed_page page{std::move(text), {}};
    csp_policy policy = parse_csp(policy_text);

    // These are views of the hash sources in the table; extend_directive copies them into the
    // policy as strings.
    std::vector<std::string_view> script_hashes;
    std::vector<std::string_view> style_hashes;
    auto gather = [&](std::span<const csp_hash> hashes) {
        for (const csp_hash& hash : hashes) {
            (hash.kind == hash_kind::script ? script_hashes : style_hashes).push_back(hash.source);
        }
    };
    gather(table.global_hashes);
    for (const page_hashes& list : table.page_hash_lists) {
        // The loop does not stop at a match, so several lists with the same key all contribute.
        if (list.key == key) gather(list.hashes);
    }

    // Skipping the call also leaves the script placeholders in the page as they are, since nonces
    // are made and admitted in the same step.
    if (!security.csp_modification_disabled.contains("script-src")) {
        auto done = extend_directive(page.body, policy, "script-src", script_nonce_placeholder,
                                     script_hashes);
        if (!done) return std::move(done).error();
    }
    if (!security.csp_modification_disabled.contains("style-src")) {
        auto done =
            extend_directive(page.body, policy, "style-src", style_nonce_placeholder, style_hashes);
        if (!done) return std::move(done).error();
    }
    page.policy = write_csp(policy);
    return page;
}

}  // namespace quolvex
