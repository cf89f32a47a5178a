/*
 * Expands a constant table of command names into permission groups. built_in_command_groups goes
 * over the table twice, first to list each group's default set in the umbrella group, then to have
 * build_group turn each row into a group of its own. Every command yields one allow and one deny
 * permission, and a command from a row's first list also puts its allow permission into that
 * group's default set. Nothing is kept between calls.
 */
#include "command_vocabulary.h"

#include <algorithm>

namespace quolvex {
namespace {

// The one place where the shell's built-in commands are listed. Per group: the
// commands in its default set (those that only read state or are harmless),
// then the rest. Names are separated by single spaces.
struct group_commands {
    std::string_view name;
    std::string_view default_commands;
    std::string_view other_commands;
};

// The result keeps the order of these rows and is promised in the order of the keys, so a new row
// belongs at its alphabetical place.
constexpr group_commands vocabulary[] = {
    {"application", "name version identifier default_window_icon color_scheme",
     "show hide quit restart set_color_scheme show_about set_badge_count set_progress "
     "request_attention"},
    {"clipboard", "", "read_text write_text clear"},
    {"event", "listen unlisten emit emit_to", ""},
    {"image", "new from_bytes from_path rgba size", ""},
    {"menu",
     "new append prepend insert remove remove_at items get popup set_as_application_menu "
     "set_as_window_menu text set_text is_enabled set_enabled set_accelerator is_checked "
     "set_checked set_icon",
     ""},
    {"path", "resolve_directory resolve normalize join dirname extname basename is_absolute", ""},
    {"resource", "close", ""},
    {"webview", "webviews position size zoom",
     "create set_position set_size set_focus set_zoom reload stop print go_back go_forward "
     "set_background_color clear_browsing_data open_inspector close_inspector"},
    {"window",
     "windows title inner_size outer_size inner_position outer_position scale_factor "
     "is_fullscreen is_maximized is_minimized is_focused is_visible is_resizable is_decorated "
     "is_always_on_top color_scheme current_monitor primary_monitor available_monitors",
     "create close destroy show hide minimize unminimize maximize unmaximize toggle_maximize "
     "set_fullscreen set_title set_size set_min_size set_max_size set_position center "
     "set_resizable set_decorations set_always_on_top set_focus set_icon set_cursor_visible "
     "set_cursor_icon set_cursor_position start_dragging start_resize_dragging "
     "request_user_attention set_skip_taskbar set_color_scheme set_opacity"},
};

// The views returned point into the caller's text, here string literals, so they outlive the
// split. An empty list gives an empty vector.
std::vector<std::string_view> split_names(std::string_view names) {
    std::vector<std::string_view> out;
    while (!names.empty()) {
        // After the last name find returns npos, which min turns into the end of the text: "emit
        // emit_to" is cut at 4, then at 7.
        const std::size_t space = std::min(names.find(' '), names.size());
        out.push_back(names.substr(0, space));
        // Clamped as well, because no space follows the last name and remove_prefix must not go
        // past the end.
        names.remove_prefix(std::min(space + 1, names.size()));
    }
    return out;
}

// "allow-" or "deny-" followed by the command's name with each "_" written as "-".
std::string permission_name(std::string_view prefix, std::string_view command) {
    std::string name(prefix);
    name += command;
    std::replace(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), '_', '-');
    return name;
}

command_group build_group(const group_commands& entry) {
    command_group group;
    group.key = std::string(command_group_umbrella) + ":" + std::string(entry.name);
    group.default_set.name = "default";
    const auto add_command = [&group](std::string_view command, bool in_default_set) {
        auto allow = permission_name("allow-", command);
        auto deny = permission_name("deny-", command);
        // The set refers to the permission from outside the group, as in
        // "shell:window:allow-inner-size", while the map below is keyed by the bare
        // "allow-inner-size".
        if (in_default_set) group.default_set.permissions.push_back(group.key + ":" + allow);
        // Only the permission's name gets dashes; the command inside keeps its underscores.
        // emplace leaves an existing entry alone, so a repeated command adds no second permission.
        group.permissions.emplace(allow, permission{allow, {std::string(command)}, {}});
        group.permissions.emplace(deny, permission{deny, {}, {std::string(command)}});
    };
    for (const auto command : split_names(entry.default_commands)) add_command(command, true);
    for (const auto command : split_names(entry.other_commands)) add_command(command, false);
    return group;
}

}  // namespace

std::vector<command_group> built_in_command_groups() {
    std::vector<command_group> groups;
    groups.reserve(std::size(vocabulary) + 1);

    command_group umbrella;
    umbrella.key = std::string(command_group_umbrella);
    umbrella.default_set.name = "default";
    for (const auto& entry : vocabulary) {
        // Gives entries such as "shell:window:default", which must match the key that build_group
        // composes for the same row.
        umbrella.default_set.permissions.push_back(umbrella.key + ":" + std::string(entry.name) +
                                                   ":default");
    }
    groups.push_back(std::move(umbrella));
    for (const auto& entry : vocabulary) groups.push_back(build_group(entry));
    return groups;
}

}  // namespace quolvex
