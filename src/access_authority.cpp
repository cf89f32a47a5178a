/*
 * Decides whether a page's command is answered, refused or dropped. `decide` sorts the page into
 * local or remote, compares the key, gathers the grants that fit the caller, and lets the kind of
 * command settle the rest. Grants come from two tables keyed by the command's full name, and a
 * matching denial empties the result. The tables and the key are set at construction, and deciding
 * changes none of them.
 */
#include "access_authority.h"

#include <algorithm>
#include <array>

#include "local_page.h"
#include "random_source.h"
#include "whatwg/ascii.h"
#include "whatwg/url.h"

namespace quolvex {
namespace {

// "*" matches any run of characters, "?" exactly one; everything else itself.
bool glob_matches(std::string_view pattern, std::string_view text) noexcept {
    // `star` remembers the last "*" and `resume` where its run began, so a mismatch lengthens that
    // run by one and tries again. For "a*c" on "abcc" the run grows from nothing to "b", then to
    // "bc", and the last "c" matches.
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// An empty list matches nothing, so a grant without labels applies to no window.
bool any_matches(const std::vector<std::string>& patterns, std::string_view text) noexcept {
    return std::any_of(patterns.begin(), patterns.end(),
                       [text](const std::string& pattern) { return glob_matches(pattern, text); });
}

// The address patterns count only for remote pages. The window label and the webview label must
// both match.
bool grant_matches(const grant& entry, const invocation& call, origin_kind origin) noexcept {
    if (entry.origin != origin) return false;
    if (origin == origin_kind::remote &&
        !any_matches(entry.remote_url_patterns, call.document_url)) {
        return false;
    }
    return any_matches(entry.window_labels, call.window_label) &&
           any_matches(entry.webview_labels, call.webview_label);
}

// `reason` brings its own leading space: "greet" with " not found" gives "Command greet not
// found".
std::string refusal(std::string_view command, std::string_view reason) {
    std::string text = "Command ";
    text += command;
    text += reason;
    return text;
}

}  // namespace

result<invocation_key> invocation_key::random() {
    std::array<unsigned char, 32> bytes{};
    auto filled = fill_random(std::as_writable_bytes(std::span(bytes)));
    // Leaves before any text is made, so a failed read cannot yield a key of zero bytes.
    if (!filled) return std::move(filled).error();
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        // High half first: the byte 0xa5 becomes "a5", and 32 bytes become 64 digits.
        text += whatwg::lower_hex_digits[byte >> 4];
        text += whatwg::lower_hex_digits[byte & 0x0f];
    }
    return invocation_key(std::move(text));
}

bool invocation_key::matches(std::string_view offered) const noexcept {
    // Every byte of the run's key is visited whatever the offered text holds, and
    // the differences are gathered without branching on them.
    if (text_.empty()) return false;
    // Starts with the lengths: 64 against 3 gives 67, and since bits are only ever added below,
    // unequal lengths cannot end at 0. This also covers offered text longer than the key, whose
    // tail is not read.
    std::size_t difference = text_.size() ^ offered.size();
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const auto theirs = i < offered.size() ? static_cast<unsigned char>(offered[i]) : 0u;
        difference |= static_cast<unsigned char>(text_[i]) ^ theirs;
    }
    return difference == 0;
}

std::optional<built_in_command_name> split_built_in_command(std::string_view full_name) noexcept {
    if (!full_name.starts_with(built_in_command_prefix)) return std::nullopt;
    full_name.remove_prefix(built_in_command_prefix.size());
    // With no bar, the whole rest is the group and the command is empty. "win|show" has its bar at
    // 3 and splits into "win" and "show".
    const std::size_t bar = std::min(full_name.find('|'), full_name.size());
    return built_in_command_name{full_name.substr(0, bar),
                                 full_name.substr(std::min(bar + 1, full_name.size()))};
}

origin_kind classify_page(std::string_view document_url) noexcept {
    return is_local_page(document_url) ? origin_kind::local : origin_kind::remote;
}

access_authority::access_authority(std::vector<command_group> groups, grant_table allowed,
                                   grant_table denied, quolvex::invocation_key key)
    : groups_(std::move(groups)),
      allowed_(std::move(allowed)),
      denied_(std::move(denied)),
      key_(std::move(key)) {}

std::vector<grant> access_authority::resolve_access(const invocation& call,
                                                    origin_kind origin) const {
    // Denials go first, and one that fits the caller ends the search whatever the allowed table
    // holds. A denial for the other kind of page does not fit.
    if (const auto denied = denied_.find(call.command); denied != denied_.end()) {
        for (const grant& entry : denied->second) {
            if (grant_matches(entry, call, origin)) return {};
        }
    }
    std::vector<grant> grants;
    if (const auto allowed = allowed_.find(call.command); allowed != allowed_.end()) {
        for (const grant& entry : allowed->second) {
            if (grant_matches(entry, call, origin)) grants.push_back(entry);
        }
    }
    return grants;
}

decision access_authority::decide(const invocation& call) const {
    // 1. Page.
    const origin_kind origin = classify_page(call.document_url);

    // 2. Key. The invocation is dropped; the caller records the event
    // (wrong_key_line), since a decision writes nothing.
    if (!key_.matches(call.key)) return {invocation_outcome::no_answer, {}};

    // 3. Grants.
    const bool granted = !resolve_access(call, origin).empty();

    // 4. Kind: "plugin:<group>|<command>" is a built-in command, anything else
    // is a command of the client.
    const bool built_in = split_built_in_command(call.command).has_value();

    // 5. The client defines no permissions for its own commands, so a local page's
    // client command goes to the client's handler unchecked.
    if (built_in || origin == origin_kind::remote) {
        // 6. Access check.
        if (call.command == channel_fetch_command)
            return {invocation_outcome::answered_by_shell, {}};
        if (!granted)
            return {invocation_outcome::refused, refusal(call.command, " not allowed by ACL")};
        // What passes this line is a remote page's granted client command, which still ends at
        // "not found" below.
        if (built_in) return {invocation_outcome::answered_by_shell, {}};
    }

    // 7. The client installs no command handler; the default one declines.
    return {invocation_outcome::refused, refusal(call.command, " not found")};
}

result<access_authority> make_client_access_authority() {
    auto key = invocation_key::random();
    if (!key) return std::move(key).error();
    // Both grant tables start empty, so `resolve_access` finds nothing for this authority. Each
    // call draws a new key.
    return access_authority(built_in_command_groups(), {}, {}, std::move(key).value());
}

}  // namespace quolvex
