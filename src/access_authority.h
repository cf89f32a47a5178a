#pragma once

// Decides every invocation that a page sends through the shell's page bridge.
//
// The client grants nothing: both grant tables are empty and the client has no
// command of its own, so every invocation is refused with one of two answers,
// "Command <name> not allowed by ACL" or "Command <name> not found". Only the
// shell's channel-data fetch command passes, and the shell answers it itself.
//
// Bridge glue (GTK side): for each message of the page bridge call
//     decide({.document_url = <the sending top document's URL, as sent by the
//             isolated-world relay>, .command = ..., .key = ...})
// and then
//     no_answer         keep nothing, reply nothing (the promise stays pending);
//                       decide() has already written the standard-error line;
//     refused           reject the page's promise with `message`;
//     answered_by_shell the shell runs the command and answers it.
// The key to write into each page's bridge is invocation_key().text().
//
// The authority is immutable after construction, so it is read from any thread
// without a lock.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_vocabulary.h"
#include "result.h"

namespace quolvex {

// A secret made once per run from the operating system's random source (32
// bytes from getrandom, written as 64 lower-case hex digits) and handed to the
// page bridge of every page; every invocation carries it back.
class invocation_key {
public:
    // Fails when the random source cannot be read.
    [[nodiscard]] static result<invocation_key> random();
    // A fixed key, for tests. The empty key (the default) matches nothing.
    invocation_key() = default;
    explicit invocation_key(std::string text) : text_(std::move(text)) {}

    const std::string& text() const noexcept { return text_; }

    // Byte for byte, length included, in time that depends only on the length
    // of this key, never on where `offered` differs from it.
    bool matches(std::string_view offered) const noexcept;

private:
    std::string text_;
};

enum class origin_kind { local, remote };

// Glob patterns over labels and addresses: "*" matches any run, "?" one character.
struct grant {
    origin_kind origin = origin_kind::local;
    // For remote grants: the page addresses it covers; empty covers none.
    std::vector<std::string> remote_url_patterns;
    std::vector<std::string> window_labels;
    std::vector<std::string> webview_labels;
};

// Full command name to its grants.
using grant_table = std::map<std::string, std::vector<grant>, std::less<>>;

struct invocation {
    // The URL of the top-level document that sent the invocation.
    std::string_view document_url;
    // The full command name, e.g. "plugin:window|close" or "greet".
    std::string_view command;
    std::string_view key;
    std::string_view window_label = "main";
    std::string_view webview_label = "main";
};

enum class invocation_outcome {
    no_answer,          // wrong key: dropped, nothing runs and nothing is answered
    refused,            // answered with `message` as the rejection
    answered_by_shell,  // passed the check; the shell runs and answers it
};

struct decision {
    invocation_outcome outcome;
    std::string message;  // the rejection text when refused, otherwise empty

    friend bool operator==(const decision&, const decision&) = default;
};

// The shell's command that pages use to fetch data waiting on a channel; it needs no grant.
inline constexpr std::string_view channel_fetch_command = "plugin:channel|fetch";
inline constexpr std::string_view built_in_command_prefix = "plugin:";
// What the page bridge writes to standard error when it drops an invocation
// (decide gives no_answer): the event only, never the run's key.
inline constexpr std::string_view wrong_key_line =
    "page bridge: an invocation with a wrong invocation key was received and dropped";

// A built-in command's full name taken apart: the text after "plugin:" split at
// the first "|". Without a "|" the whole rest is the group and the command is "".
struct built_in_command_name {
    std::string_view group;
    std::string_view command;
};
std::optional<built_in_command_name> split_built_in_command(std::string_view full_name) noexcept;

// "quolvex://localhost" pages are local, every other page is remote.
origin_kind classify_page(std::string_view document_url) noexcept;

class access_authority {
public:
    // No command groups, no grants and no key: every invocation is dropped.
    access_authority() = default;
    access_authority(std::vector<command_group> groups, grant_table allowed, grant_table denied,
                     invocation_key key);

    const std::vector<command_group>& command_groups() const noexcept { return groups_; }
    const grant_table& allowed_commands() const noexcept { return allowed_; }
    const grant_table& denied_commands() const noexcept { return denied_; }
    const quolvex::invocation_key& invocation_key() const noexcept { return key_; }

    // The grants that let `call` run, or nothing. A matching deny entry removes every grant.
    std::vector<grant> resolve_access(const invocation& call, origin_kind origin) const;

    // Page, key, grants, kind, access check, client command: see the file comment.
    decision decide(const invocation& call) const;

private:
    std::vector<command_group> groups_;
    grant_table allowed_;
    grant_table denied_;
    quolvex::invocation_key key_;
};

// The client's authority: the built-in command groups, no grant, a fresh random
// key. Fails when the random source cannot be read.
[[nodiscard]] result<access_authority> make_client_access_authority();

}  // namespace quolvex
