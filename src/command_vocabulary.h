#pragma once

// The permission vocabulary of the window shell's built-in commands. No
// capability refers to it, so none of it is in force; it is compiled in so that
// the access authority can name every built-in command and its permissions.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quolvex {

struct permission {
    std::string name;
    std::vector<std::string> commands_allowed;
    std::vector<std::string> commands_denied;
};

struct permission_set {
    std::string name;
    std::string description;
    // Permission names as seen from outside the group: "<group key>:<permission>".
    std::vector<std::string> permissions;
};

struct command_group {
    // The umbrella group's key, or that key, ":" and the group's name.
    std::string key;
    permission_set default_set;
    std::map<std::string, permission, std::less<>> permissions;
};

// The umbrella group's key.
inline constexpr std::string_view command_group_umbrella = "shell";

// The built-in command groups in the order of their keys: the umbrella group,
// whose default set gathers the other groups' default sets, then one group per
// area of the shell. Built anew on each call; the context builds it once.
std::vector<command_group> built_in_command_groups();

}  // namespace quolvex
