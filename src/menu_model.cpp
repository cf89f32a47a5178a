#include "menu_model.h"

#include <cstdint>

namespace quolvex {
namespace {

// One Unicode code point decoded from UTF-8, with its length in bytes; a broken
// sequence counts as one byte that is not white space.
struct code_point {
    std::uint32_t value;
    std::size_t length;
};

code_point decode_at(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                          : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
    std::uint32_t value = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {0xFFFD, 1};
        value = (value << 6) | (byte(at + i) & 0x3Fu);
    }
    return {value, length};
}

// Unicode's White_Space property.
bool is_white_space(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Length of the UTF-8 sequence that starts at `at` (1 for a broken one).
std::size_t sequence_length(std::string_view text, std::size_t at) {
    return decode_at(text, at).length;
}

std::string double_ampersands(std::string_view text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

// An item whose availability on this platform is stated alongside it.
enum class on_linux { shown, left_out };

struct item_definition {
    menu_item item;
    on_linux availability = on_linux::shown;
};

item_definition separator() { return {menu_item{}, on_linux::shown}; }

item_definition command(menu_command which, std::string marked_text,
                        std::optional<key_equivalent> key = std::nullopt,
                        on_linux availability = on_linux::shown) {
    return {menu_item{menu_item_kind::command, which, std::move(marked_text), std::move(key), true},
            availability};
}

key_equivalent control(std::string key) { return {std::move(key), key_modifiers::control}; }

// About, Hide and Quit read "<base> <name>"; the bare base when the name is empty.
std::string with_application_name(std::string_view base, std::string_view name) {
    if (name.empty()) return std::string(base);
    return std::string(base) + " " + double_ampersands(name);
}

// Drops the items that have no Linux equivalent, then the separators that would
// stand first, last or next to another separator.
std::vector<menu_item> for_linux(std::vector<item_definition> definitions) {
    std::vector<menu_item> items;
    for (auto& definition : definitions) {
        if (definition.availability == on_linux::left_out) continue;
        const bool is_separator = definition.item.kind == menu_item_kind::separator;
        if (is_separator && (items.empty() || items.back().kind == menu_item_kind::separator)) {
            continue;
        }
        items.push_back(std::move(definition.item));
    }
    while (!items.empty() && items.back().kind == menu_item_kind::separator) items.pop_back();
    return items;
}

}  // namespace

menu_command_info command_info(menu_command command) {
    using enum command_scope;
    switch (command) {
        case menu_command::about: return {application, "about"};
        case menu_command::hide: return {application, "hide"};
        case menu_command::quit: return {application, "quit"};
        case menu_command::close_window: return {window, "close"};
        case menu_command::undo: return {window, "undo"};
        case menu_command::redo: return {window, "redo"};
        case menu_command::cut: return {window, "cut"};
        case menu_command::copy: return {window, "copy"};
        case menu_command::paste: return {window, "paste"};
        case menu_command::select_all: return {window, "select-all"};
        case menu_command::toggle_full_screen: return {window, "fullscreen"};
        case menu_command::minimize: return {window, "minimize"};
        case menu_command::zoom: return {window, "zoom"};
    }
    return {application, "about"};
}

std::string application_name_for_menu(std::string_view name) {
    std::size_t begin = 0;
    while (begin < name.size()) {
        const auto c = decode_at(name, begin);
        if (!is_white_space(c.value)) break;
        begin += c.length;
    }
    std::size_t end = begin;
    for (std::size_t at = begin; at < name.size();) {
        const auto c = decode_at(name, at);
        at += c.length;
        if (!is_white_space(c.value)) end = at;
    }
    return std::string(name.substr(begin, end - begin));
}

menu_bar application_menu(std::string_view application_name, std::string_view product_name) {
    const std::string name = application_name_for_menu(application_name);
    const auto shift_control = [](std::string key) {
        return key_equivalent{std::move(key), key_modifiers::shift | key_modifiers::control};
    };

    menu_bar bar;
    bar.submenus.push_back(
        {std::string(product_name), submenu_role::none,
         for_linux({
             command(menu_command::about, with_application_name("About", name)),
             separator(),
             // Services has no Linux counterpart; its command slot is never shown.
             command(menu_command::about, "Services", std::nullopt, on_linux::left_out),
             separator(),
             command(menu_command::hide, with_application_name("Hide", name), control("h")),
             command(menu_command::hide, "Hide Others",
                     key_equivalent{"h", key_modifiers::alt | key_modifiers::control},
                     on_linux::left_out),
             separator(),
             command(menu_command::quit, with_application_name("Quit", name), control("q")),
         })});
    bar.submenus.push_back({"File", submenu_role::none,
                            for_linux({command(menu_command::close_window, "C&lose Window",
                                               control("w"))})});
    bar.submenus.push_back({"Edit", submenu_role::none,
                            for_linux({
                                command(menu_command::undo, "Undo", control("z")),
                                command(menu_command::redo, "Redo", shift_control("z")),
                                separator(),
                                command(menu_command::cut, "Cu&t", control("x")),
                                command(menu_command::copy, "&Copy", control("c")),
                                command(menu_command::paste, "&Paste", control("v")),
                                command(menu_command::select_all, "Select &All", control("a")),
                            })});
    // F11, as Linux applications do: Control with Command-F would collapse into
    // Control+F and take the web application's own find away from it.
    bar.submenus.push_back({"View", submenu_role::none,
                            for_linux({command(menu_command::toggle_full_screen,
                                               "Toggle Full Screen", key_equivalent{"F11"})})});
    bar.submenus.push_back({"Window", submenu_role::window_menu,
                            for_linux({
                                command(menu_command::minimize, "&Minimize", control("m")),
                                command(menu_command::zoom, "Zoom"),
                                separator(),
                                command(menu_command::close_window, "C&lose Window",
                                        control("w")),
                            })});
    bar.submenus.push_back({"Help", submenu_role::help_menu, {}});
    return bar;
}

std::string shown_text(std::string_view marked_text) {
    std::string out;
    for (std::size_t i = 0; i < marked_text.size(); ++i) {
        if (marked_text[i] != '&') {
            out += marked_text[i];
        } else if (i + 1 < marked_text.size() && marked_text[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return out;
}

std::optional<std::string> mnemonic(std::string_view marked_text) {
    for (std::size_t i = 0; i + 1 < marked_text.size(); ++i) {
        if (marked_text[i] != '&') continue;
        if (marked_text[i + 1] == '&') {
            ++i;
            continue;
        }
        return std::string(marked_text.substr(i + 1, sequence_length(marked_text, i + 1)));
    }
    return std::nullopt;
}

std::string underscore_mnemonic_text(std::string_view marked_text) {
    std::string out;
    bool marked = false;
    for (std::size_t i = 0; i < marked_text.size(); ++i) {
        const char c = marked_text[i];
        if (c == '_') {
            out += "__";
        } else if (c != '&') {
            out += c;
        } else if (i + 1 < marked_text.size() && marked_text[i + 1] == '&') {
            out += '&';
            ++i;
        } else if (i + 1 < marked_text.size() && !marked && marked_text[i + 1] != '_') {
            // Only the first marker becomes the mnemonic; later ones are just removed.
            out += '_';
            marked = true;
        }
    }
    return out;
}

std::string escape_underscores(std::string_view text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '_') out += '_';
    }
    return out;
}

}  // namespace quolvex
