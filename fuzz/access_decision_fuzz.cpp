// libFuzzer target: the client's access authority deciding arbitrary
// invocations. Whatever the command name, page address and key, an invocation
// with a key other than the run's is dropped without an answer, the shell's
// channel fetch passes, and everything else is refused with one of the two
// texts, chosen by the sending page and the kind of the name.
#include <cstdint>
#include <string>
#include <string_view>

#include "access_authority.h"
#include "fuzz_check.h"
#include "whatwg/url.h"

namespace {

using namespace quolvex;
using quolvex::fuzz::check;

// A local page as the URL parser sees it, apart from the authority's own code: the
// exactly the local-page origin: its scheme and host, no port, no user information.
bool is_local_page(std::string_view url) {
    const auto parsed = whatwg::parse(url);
    return parsed && parsed->scheme() == "quolvex" && parsed->host() == "localhost" &&
           parsed->username().empty() && parsed->password().empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const access_authority authority = make_client_access_authority().value();
    const std::string& run_key = authority.invocation_key().text();

    std::string_view input(reinterpret_cast<const char*>(data), size);
    const unsigned char how = quolvex::fuzz::take_byte(input);
    const std::string_view command = quolvex::fuzz::take_field(input);
    const std::string_view url_field = quolvex::fuzz::take_field(input);
    const std::string_view key_field = input;

    // The page: as given, or one of the two kinds with the input as its path.
    std::string url(url_field);
    if ((how & 3) == 1) url = "quolvex://localhost/" + url;
    if ((how & 3) == 2) url = "https://app.quolvex.ru/" + url;

    // The key: the input, the run's key, or the run's key with one change.
    std::string key(key_field);
    switch ((how >> 2) & 7) {
        case 0:
        case 1: key = run_key; break;
        case 2: key = run_key.substr(0, run_key.size() - 1); break;
        case 3: key = run_key + std::string(key_field.substr(0, 1)); break;
        case 4:
            key = run_key;
            if (!key_field.empty()) {
                key[static_cast<unsigned char>(key_field[0]) % key.size()] ^=
                    static_cast<char>(1 + key_field.size() % 127);
            }
            break;
        default: break;
    }

    const std::string detail = std::string(command) + " | " + url + " | " + std::to_string(how);
    const decision verdict =
        authority.decide({.document_url = url, .command = command, .key = key});
    if (key != run_key) {
        check(verdict.outcome == invocation_outcome::no_answer && verdict.message.empty(),
              "a wrong key gets no answer", detail);
        return 0;
    }
    if (command == channel_fetch_command) {
        check(verdict.outcome == invocation_outcome::answered_by_shell && verdict.message.empty(),
              "the channel fetch passes to the shell", detail);
        return 0;
    }
    check(verdict.outcome == invocation_outcome::refused, "every other command is refused", detail);
    const bool built_in = command.starts_with("plugin:");
    const std::string expected =
        "Command " + std::string(command) +
        (!built_in && is_local_page(url) ? " not found" : " not allowed by ACL");
    check(verdict.message == expected, "the refusal text", detail + " -> " + verdict.message);
    check(authority
              .resolve_access({.document_url = url, .command = command, .key = key},
                              is_local_page(url) ? origin_kind::local : origin_kind::remote)
              .empty(),
          "no grant, ever", detail);

    if (const auto parts = split_built_in_command(command)) {
        std::string whole = "plugin:" + std::string(parts->group);
        if (command.find('|') != std::string_view::npos) whole += "|" + std::string(parts->command);
        check(whole == command, "a built-in name splits into its group and command", detail);
        check(parts->group.find('|') == std::string_view::npos, "the group ends at the first bar",
              detail);
    }
    return 0;
}
