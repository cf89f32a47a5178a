#pragma once

// The application menu as data: submenus, items, texts with their mnemonic
// markers, key equivalents and the command each item stands for. The window
// shell turns it into its own menu widgets; nothing here knows a toolkit.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quolvex {

enum class menu_command {
    about,
    hide,
    quit,
    close_window,
    undo,
    redo,
    cut,
    copy,
    paste,
    select_all,
    toggle_full_screen,
    minimize,
    zoom,
};

// Whom a command acts on: the application as a whole, or the window it is
// chosen in (its page, for the Edit commands).
enum class command_scope { application, window };

// Who sees a command's key first. The application's own keys are taken before
// the page sees them; an editing command's key goes to the page first, which may
// cancel it or carry it out itself.
enum class key_owner { application_first, page_first };

struct menu_command_info {
    command_scope scope;
    std::string_view name;  // stable identifier, lower case with dashes
    key_owner keys;
};

menu_command_info command_info(menu_command command);

// Modifier keys of a key equivalent. The macOS Command key becomes Control here.
enum class key_modifiers : unsigned { none = 0, control = 1, shift = 2, alt = 4 };

constexpr key_modifiers operator|(key_modifiers a, key_modifiers b) {
    return static_cast<key_modifiers>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has(key_modifiers set, key_modifiers flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

struct key_equivalent {
    std::string key;  // a lower-case letter, or a function key such as "F11"
    key_modifiers modifiers = key_modifiers::none;

    friend bool operator==(const key_equivalent&, const key_equivalent&) = default;
};

enum class menu_item_kind { separator, command };

struct menu_item {
    menu_item_kind kind = menu_item_kind::separator;
    menu_command command = menu_command::about;  // meaningless for a separator
    // The text with its mnemonic markers: "&" before the mnemonic letter, "&&"
    // for a literal "&". The application name, where appended, is already escaped.
    std::string marked_text;
    std::optional<key_equivalent> key;
    bool enabled = true;
};

enum class submenu_role { none, window_menu, help_menu };

struct submenu {
    std::string title;  // shown unchanged
    submenu_role role = submenu_role::none;
    std::vector<menu_item> items;
};

struct menu_bar {
    // What assistive technology calls the bar; the bar itself shows no text.
    std::string accessible_name;
    std::vector<submenu> submenus;
};

// The application name as item texts use it: white space trimmed at both ends.
std::string application_name_for_menu(std::string_view name);

// The menu bar of the client on Linux. `application_name` is used as given to
// `application_name_for_menu`; `product_name` titles the application submenu.
// Services and Hide Others have no Linux equivalent and are left out, together
// with the separators that would then stand next to each other, and so is the
// Help menu, which has no items of its own.
menu_bar application_menu(std::string_view application_name, std::string_view product_name);

// The text a user sees: every "&" marker removed, "&&" shown as "&".
std::string shown_text(std::string_view marked_text);

// The mnemonic letter (the UTF-8 sequence after a single "&"), if any.
std::optional<std::string> mnemonic(std::string_view marked_text);

// The same text in the underscore convention of GTK and other toolkits: "&x"
// becomes "_x", "&&" becomes "&", and a literal "_" is doubled.
std::string underscore_mnemonic_text(std::string_view marked_text);

// Doubles every "_" so that a text carries no mnemonic in the underscore convention.
std::string escape_underscores(std::string_view text);

}  // namespace quolvex
