/*
 * Walks the built-in command groups and checks the naming scheme that ties them together. The
 * first group, shell, has no permissions of its own; its default set lists the default set of each
 * later group instead. In the later groups each command has an allow entry and a deny entry, and
 * the group's own default set refers to allow entries by qualified name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "command_vocabulary.h"

namespace quolvex {
namespace {

TEST(command_vocabulary, every_command_has_its_permission_pair_and_groups_are_sorted) {
    const auto groups = built_in_command_groups();
    ASSERT_GE(groups.size(), 8u);
    EXPECT_EQ(groups.front().key, "shell");
    EXPECT_TRUE(groups.front().permissions.empty());
    EXPECT_EQ(groups.front().default_set.permissions.size(), groups.size() - 1);

    std::set<std::string> keys;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& group = groups[i];
        SCOPED_TRACE(group.key);
        keys.insert(group.key);
        if (i > 0) {
            // Strictly less, so a duplicate key fails here as well as a wrong order.
            EXPECT_LT(groups[i - 1].key, group.key);
        }
        EXPECT_EQ(group.default_set.name, "default");
        EXPECT_EQ(group.default_set.description, "");
        if (i == 0) continue;
        // Shell does not list itself, so the group at index 1 is entry 0 of its default set, and
        // so on.
        EXPECT_EQ(groups.front().default_set.permissions[i - 1], group.key + ":default");
        EXPECT_EQ(group.permissions.size() % 2, 0u);
        for (const auto& [name, entry] : group.permissions) {
            EXPECT_EQ(name, entry.name);
            const bool allow = name.starts_with("allow-");
            ASSERT_TRUE(allow || name.starts_with("deny-")) << name;
            const auto& commands = allow ? entry.commands_allowed : entry.commands_denied;
            EXPECT_TRUE((allow ? entry.commands_denied : entry.commands_allowed).empty());
            // Stops the test here, because front() on an empty list is undefined.
            ASSERT_EQ(commands.size(), 1u) << name;
            std::string expected_suffix = commands.front();
            std::replace(expected_suffix.begin(), expected_suffix.end(), '_', '-');
            // The prefix is 6 characters for allow- and 5 for deny-. A command start_dragging
            // would give start-dragging, which is what remains of allow-start-dragging.
            EXPECT_EQ(name.substr(allow ? 6 : 5), expected_suffix);
            const std::string partner = (allow ? "deny-" : "allow-") + expected_suffix;
            EXPECT_TRUE(group.permissions.contains(partner)) << partner;
        }
        for (const auto& member : group.default_set.permissions) {
            ASSERT_TRUE(member.starts_with(group.key + ":allow-")) << member;
            EXPECT_TRUE(group.permissions.contains(member.substr(group.key.size() + 1))) << member;
        }
    }
    for (const char* area : {"application", "event", "menu", "path", "webview", "window"}) {
        EXPECT_TRUE(keys.contains(std::string("shell:") + area)) << area;
    }
    // The command the shell's drag region sends is part of the vocabulary.
    EXPECT_TRUE(groups.back().permissions.contains("allow-start-dragging"));
}

}  // namespace
}  // namespace quolvex
