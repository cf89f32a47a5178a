/*
 * Builds the application menu as plain data and converts its marked item texts into the forms a
 * toolkit or a reader needs. application_menu lists item definitions submenu by submenu, for_linux
 * filters each list and tidies its separators, and submenus left without items are dropped at the
 * end. Item texts keep "&" as a marker and "&&" as a literal ampersand until shown_text, mnemonic
 * or underscore_mnemonic_text scans them. command_info is a separate lookup from a command to its
 * scope, name and key order. No state is kept between calls.
 */
#include "menu_model.h"

#include "unicode_text.h"

namespace quolvex {
namespace {

// Escapes literal text for use inside marked text: "R&D" becomes "R&&D", which shown_text turns
// back into "R&D". Apply it exactly once, since a second pass would double the pairs again.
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

// Pairs an item with its availability only while a menu is being built; for_linux strips the flag,
// so finished menus never carry it.
struct item_definition {
    menu_item item;
    on_linux availability = on_linux::shown;
};

// Relies on the defaults of menu_item, whose kind is separator. Its command field then reads as
// about, so check kind before using command.
item_definition separator() { return {menu_item{}, on_linux::shown}; }

// Takes text that is already marked: a literal "&" must arrive as "&&". Every item built here
// starts enabled.
item_definition command(menu_command which, std::string marked_text,
                        std::optional<key_equivalent> key = std::nullopt,
                        on_linux availability = on_linux::shown) {
    return {menu_item{menu_item_kind::command, which, std::move(marked_text), std::move(key), true},
            availability};
}

key_equivalent control(std::string key) { return {std::move(key), key_modifiers::control}; }

// About, Hide and Quit read "<base> <name>"; the bare base when the name is empty.
std::string with_application_name(std::string_view base, std::string_view name) {
    // Returning early also avoids a trailing space after the base. Otherwise only the name is
    // escaped, so the base could carry a marker of its own: "About" with "R&D" gives "About R&&D".
    if (name.empty()) return std::string(base);
    return std::string(base) + " " + double_ampersands(name);
}

// Drops the items that have no Linux equivalent, then the separators that would
// stand first, last or next to another separator.
std::vector<menu_item> for_linux(std::vector<item_definition> definitions) {
    std::vector<menu_item> items;
    for (auto& definition : definitions) {
        // Left-out items must be skipped before the separator test, so that the separators on both
        // sides of them count as neighbours. About, separator, Services, separator, Hide thus
        // becomes About, separator, Hide.
        if (definition.availability == on_linux::left_out) continue;
        const bool is_separator = definition.item.kind == menu_item_kind::separator;
        // Looks at the last item kept, not the last one defined. A separator at the start or after
        // another is dropped here; one at the end can only be recognised after the loop.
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
    using enum key_owner;
    // There is no default label, so compilers that check enum switches can report a command added
    // without a row here. A value outside the enumerators falls through to the about entry below.
    switch (command) {
        case menu_command::about: return {application, "about", application_first};
        case menu_command::hide: return {application, "hide", application_first};
        case menu_command::quit: return {application, "quit", application_first};
        case menu_command::close_window: return {window, "close", application_first};
        case menu_command::undo: return {window, "undo", page_first};
        case menu_command::redo: return {window, "redo", page_first};
        case menu_command::cut: return {window, "cut", page_first};
        case menu_command::copy: return {window, "copy", page_first};
        case menu_command::paste: return {window, "paste", page_first};
        case menu_command::select_all: return {window, "select-all", page_first};
        case menu_command::toggle_full_screen: return {window, "fullscreen", application_first};
        case menu_command::minimize: return {window, "minimize", application_first};
        case menu_command::zoom: return {window, "zoom", application_first};
    }
    return {application, "about", application_first};
}

// A name made up only of white space becomes empty, which makes with_application_name fall back to
// the bare base text.
std::string application_name_for_menu(std::string_view name) {
    return std::string(trim_unicode_white_space(name));
}

menu_bar application_menu(std::string_view application_name, std::string_view product_name) {
    const std::string name = application_name_for_menu(application_name);
    // The key stays a lower-case letter and Shift is carried by the modifiers, so Redo is "z" with
    // shift and control, not "Z".
    const auto shift_control = [](std::string key) {
        return key_equivalent{std::move(key), key_modifiers::shift | key_modifiers::control};
    };

    menu_bar bar;
    bar.accessible_name = "Application menu";
    // After filtering, this submenu holds About, separator, Hide, separator, Quit.
    bar.submenus.push_back(
        {std::string(product_name), submenu_role::none,
         for_linux({
             command(menu_command::about, with_application_name("About", name)),
             separator(),
             // Services has no Linux counterpart; its command slot is never shown.
             command(menu_command::about, "Services", std::nullopt, on_linux::left_out),
             separator(),
             // Hide and Minimize keep no key: Control+H and Control+M belong to the
             // page (find and replace, history), as in other Linux applications.
             command(menu_command::hide, with_application_name("Hide", name)),
             command(menu_command::hide, "Hide Others",
                     key_equivalent{"h", key_modifiers::alt | key_modifiers::control},
                     on_linux::left_out),
             separator(),
             command(menu_command::quit, with_application_name("Quit", name), control("q")),
         })});
    bar.submenus.push_back(
        {"File", submenu_role::none,
         for_linux({command(menu_command::close_window, "C&lose Window", control("w"))})});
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
    // Close Window appears here and under File with the same command, text and key, so a change to
    // one entry needs the same change in the other.
    bar.submenus.push_back({"Window", submenu_role::window_menu,
                            for_linux({
                                command(menu_command::minimize, "&Minimize"),
                                command(menu_command::zoom, "Zoom"),
                                separator(),
                                command(menu_command::close_window, "C&lose Window", control("w")),
                            })});
    // Elsewhere the system fills the Help menu; here nothing would, and a menu
    // that opens empty is left out, the others keeping their order.
    bar.submenus.push_back({"Help", submenu_role::help_menu, {}});
    // Must run after the last push_back. It would also remove a submenu whose items for_linux had
    // all left out.
    std::erase_if(bar.submenus, [](const submenu& menu) { return menu.items.empty(); });
    return bar;
}

// Scans left to right and consumes "&&" as a pair, so "C&lose" gives "Close" and "&&&x" gives
// "&x". A lone "&" at the end simply disappears.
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
    // Writing the bound as i + 1 keeps empty text from wrapping size() - 1 around, and means a
    // trailing "&" yields no mnemonic.
    for (std::size_t i = 0; i + 1 < marked_text.size(); ++i) {
        if (marked_text[i] != '&') continue;
        if (marked_text[i + 1] == '&') {
            // Steps over the second half of the pair; otherwise "R&&D" would report "D" as its
            // mnemonic.
            ++i;
            continue;
        }
        // Uses the decoded length so that a letter of several bytes is returned whole. Only the
        // first marker counts: "Cu&t" gives "t".
        return std::string(
            marked_text.substr(i + 1, decode_utf8(marked_text.substr(i + 1)).length));
    }
    return std::nullopt;
}

// Both conventions are handled in one pass: "C&lose a_b && c" becomes "C_lose a__b & c". Running
// escape_underscores on the result would double the mnemonic underscore too.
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
            // A marker directly before "_" is dropped without setting marked, because "_" followed
            // by the doubled "__" would be ambiguous. A later marker can still become the
            // mnemonic.
            ++i;
        } else if (i + 1 < marked_text.size() && !marked && marked_text[i + 1] != '_') {
            // Only the first marker becomes the mnemonic; later ones are just removed.
            out += '_';
            marked = true;
        }
    }
    return out;
}

// Meant for text without "&" markers, which it copies unchanged: "a_b" becomes "a__b".
std::string escape_underscores(std::string_view text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '_') out += '_';
    }
    return out;
}

}  // namespace quolvex
