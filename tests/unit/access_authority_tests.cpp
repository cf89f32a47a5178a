/*
 * Checks how an access authority decides on a page's invocation: the key comes first, then the
 * grants for the command and page, and then whether a handler exists. A table of pages and
 * commands runs twice against an authority without grants, once with the right key and once with
 * wrong ones. Separate tests add grant and deny entries, compare two authorities made for the
 * client, and split built-in command names. Refusals are told apart by their message, since a
 * missing permission and a missing handler share one outcome.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "access_authority.h"

namespace quolvex {
namespace {

constexpr std::string_view run_key = "0123456789abcdef0123456789abcdef";
constexpr std::string_view startup_page = "quolvex://localhost/index.html";
constexpr std::string_view remote_page = "https://app.quolvex.ru/board?id=7";

// The tables of grants and denials are empty as in the client's own authority, but the key is
// fixed, so that a test can present the right one or a near miss.
access_authority client_authority() {
    return access_authority(built_in_command_groups(), {}, {},
                            invocation_key(std::string(run_key)));
}

// One row serves both parameterized tests. The one with wrong keys uses only the page and the
// command, since its expected decision is the same for every row.
struct decision_case {
    const char* name;
    std::string_view page;
    std::string_view command;
    invocation_outcome outcome;
    const char* message;
};
// Names the case in test listings.
void PrintTo(const decision_case& c, std::ostream* out) {
    std::ostream& os = *out;
    os << c.name;
}

class access_decision : public testing::TestWithParam<decision_case> {};

TEST_P(access_decision, with_the_run_key) {
    const auto& param = GetParam();
    const auto authority = client_authority();
    // The capture encloses the decision alone, so any text found afterwards was written by decide.
    testing::internal::CaptureStderr();
    const auto decided = authority.decide({param.page, param.command, run_key});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(decided, (decision{param.outcome, param.message}));
}

// The decision writes nothing: the page bridge records the dropped invocation.
TEST_P(access_decision, with_a_wrong_key_gets_no_answer_and_writes_nothing) {
    const auto& param = GetParam();
    const auto authority = client_authority();
    // The near misses differ in the last character, lack one or have one too many. They would
    // catch a comparison that stops at the shorter length or looks only at a prefix.
    for (const std::string_view wrong :
         {std::string_view("0123456789abcdef0123456789abcdeX"), run_key.substr(0, 31),
          std::string_view(""), std::string_view("0123456789abcdef0123456789abcdef0")}) {
        testing::internal::CaptureStderr();
        const auto decided = authority.decide({param.page, param.command, wrong});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // The outcome is no_answer rather than refused, and the message is empty, so a caller
        // without the key does not learn whether the command exists.
        EXPECT_EQ(decided, (decision{invocation_outcome::no_answer, ""})) << wrong;
    }
}

// The message shows how far an invocation got. From the local page "greet" needs no grant and
// fails only for want of a handler, "not found"; from any other page it stops at the permission
// check, "not allowed by ACL". Built-in commands need a grant even from the local page, and an
// unknown group is refused in the same words as a known one. The channel fetch is answered for
// both origins without any grant. The row names become test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    table, access_decision,
    testing::Values(decision_case{"local_built_in", startup_page, "plugin:window|close",
                                  invocation_outcome::refused,
                                  "Command plugin:window|close not allowed by ACL"},
                    decision_case{"local_built_in_default_set", startup_page,
                                  "plugin:application|version", invocation_outcome::refused,
                                  "Command plugin:application|version not allowed by ACL"},
                    decision_case{"local_unknown_group", startup_page, "plugin:nothing|here",
                                  invocation_outcome::refused,
                                  "Command plugin:nothing|here not allowed by ACL"},
                    decision_case{"local_client", startup_page, "greet",
                                  invocation_outcome::refused, "Command greet not found"},
                    decision_case{"local_without_slash", "quolvex://localhost", "greet",
                                  invocation_outcome::refused, "Command greet not found"},
                    decision_case{"remote_built_in", remote_page, "plugin:window|start_dragging",
                                  invocation_outcome::refused,
                                  "Command plugin:window|start_dragging not allowed by ACL"},
                    decision_case{"remote_client", remote_page, "greet",
                                  invocation_outcome::refused, "Command greet not allowed by ACL"},
                    // Only the exact origin is the local page.
                    decision_case{"local_with_a_port", "quolvex://localhost:3/index.html", "greet",
                                  invocation_outcome::refused, "Command greet not allowed by ACL"},
                    decision_case{"local_with_user_information", "quolvex://u@localhost/index.html",
                                  "greet", invocation_outcome::refused,
                                  "Command greet not allowed by ACL"},
                    decision_case{"other_host_of_local_scheme", "quolvex://evil/index.html",
                                  "greet", invocation_outcome::refused,
                                  "Command greet not allowed by ACL"},
                    decision_case{"loopback_http", "http://localhost:8080/", "greet",
                                  invocation_outcome::refused, "Command greet not allowed by ACL"},
                    decision_case{"unparsable_page", "not a url", "greet",
                                  invocation_outcome::refused, "Command greet not allowed by ACL"},
                    decision_case{"local_channel_fetch", startup_page, channel_fetch_command,
                                  invocation_outcome::answered_by_shell, ""},
                    decision_case{"remote_channel_fetch", remote_page, channel_fetch_command,
                                  invocation_outcome::answered_by_shell, ""}),
    [](const testing::TestParamInfo<decision_case>& case_info) { return case_info.param.name; });

TEST(access_authority, a_grant_or_a_deny_entry_changes_the_decision) {
    // The local grant is tied to names, one exact and one with a wildcard, while the remote one is
    // tied to an address pattern and takes any name.
    grant local_main{origin_kind::local, {}, {"main"}, {"ma*"}};
    grant remote_app{origin_kind::remote, {"https://app.quolvex.ru/*"}, {"*"}, {"*"}};
    grant_table allowed{{"plugin:window|title", {local_main, remote_app}}, {"greet", {remote_app}}};
    // The denied pattern overlaps the remote grant on purpose: an address on the application's
    // host that contains "/secret" matches both.
    grant_table denied{
        {"plugin:window|title", {grant{origin_kind::remote, {"*/secret*"}, {"*"}, {"*"}}}}};
    const access_authority authority(built_in_command_groups(), allowed, denied,
                                     invocation_key(std::string(run_key)));

    // Only the first of the two trailing names varies between the calls; the other stays "main".
    const auto decide = [&](std::string_view page, std::string_view command,
                            std::string_view window = "main") {
        return authority.decide({page, command, run_key, window, "main"});
    };
    // The deny entry names the same command but applies to remote pages, so the local grant
    // stands.
    EXPECT_EQ(decide(startup_page, "plugin:window|title").outcome,
              invocation_outcome::answered_by_shell);
    EXPECT_EQ(decide(remote_page, "plugin:window|title").outcome,
              invocation_outcome::answered_by_shell);
    // The page is still local, but "other" does not fit the names in the local grant, and the
    // remote grant does not apply to a local page.
    EXPECT_EQ(decide(startup_page, "plugin:window|title", "other").message,
              "Command plugin:window|title not allowed by ACL");
    // The page matches the remote grant and the deny entry at once, and the denial wins.
    EXPECT_EQ(decide("https://app.quolvex.ru/secret", "plugin:window|title").message,
              "Command plugin:window|title not allowed by ACL");
    // No deny entry matches here; the command is refused because no grant covers this host.
    EXPECT_EQ(decide("https://other.example/", "plugin:window|title").message,
              "Command plugin:window|title not allowed by ACL");
    // A remote client command that passes the check still finds no handler.
    EXPECT_EQ(decide(remote_page, "greet").message, "Command greet not found");
}

TEST(access_authority, the_client_authority_grants_nothing_and_makes_a_random_key) {
    const auto first = make_client_access_authority().value();
    const auto second = make_client_access_authority().value();
    EXPECT_TRUE(first.allowed_commands().empty());
    EXPECT_TRUE(first.denied_commands().empty());
    // 64 hexadecimal digits at 4 bits each make a key of 256 bits.
    EXPECT_EQ(first.invocation_key().text().size(), 64u);
    EXPECT_EQ(first.invocation_key().text().find_first_not_of("0123456789abcdef"),
              std::string::npos);
    EXPECT_NE(first.invocation_key().text(), second.invocation_key().text());

    const std::string key = first.invocation_key().text();
    // The same page, command and key go to both authorities. The one that made the key gets as far
    // as looking for a handler, the other drops the invocation, so a key is good only for its own
    // authority.
    EXPECT_EQ(first.decide({startup_page, "greet", key}).message, "Command greet not found");
    EXPECT_EQ(second.decide({startup_page, "greet", key}).outcome, invocation_outcome::no_answer);
}

// This authority was built without a key, so nothing can match it: an invocation that reaches the
// handler lookup elsewhere gets no answer here.
TEST(access_authority, a_default_authority_drops_everything_even_an_empty_key) {
    const access_authority authority;
    EXPECT_EQ(authority.decide({startup_page, "greet", ""}).outcome, invocation_outcome::no_answer);
}

TEST(access_authority, built_in_names_split_at_the_first_bar) {
    const auto split = split_built_in_command("plugin:window|set_title|x");
    // ASSERT ends the test on a missing result, before the lines below dereference it.
    ASSERT_TRUE(split);
    EXPECT_EQ(split->group, "window");
    // Later bars stay in the command: the text after "plugin:" is cut once, into "window" and
    // "set_title|x".
    EXPECT_EQ(split->command, "set_title|x");
    const auto no_bar = split_built_in_command("plugin:window");
    // A name without a bar is still a built-in one, and the whole rest is its group.
    ASSERT_TRUE(no_bar);
    EXPECT_EQ(no_bar->group, "window");
    EXPECT_EQ(no_bar->command, "");
    // The prefix is required and its case matters; without it the name is not split at all.
    EXPECT_FALSE(split_built_in_command("Plugin:window|close"));
    EXPECT_FALSE(split_built_in_command("window|close"));
}

}  // namespace
}  // namespace quolvex
