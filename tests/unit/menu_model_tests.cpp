/*
 * Checks the menu bar that application_menu builds and the helpers that read its "&" markers. dump
 * flattens a bar into text lines through describe, shown_text, mnemonic and command_info, so one
 * vector comparison covers order, separators, keys and command scope together. The name and marker
 * tables run through parameterised tests, where PrintTo decides how a failing row is shown. The
 * tests share no state.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "menu_model.h"

namespace quolvex {
namespace {

// The modifiers are appended in a fixed order, so a combination has one spelling: Control and
// Shift with z gives "Control+Shift+z". A key without modifiers stays bare, as "F11" does.
std::string describe(const key_equivalent& key) {
    std::string out;
    if (has(key.modifiers, key_modifiers::control)) out += "Control+";
    if (has(key.modifiers, key_modifiers::shift)) out += "Shift+";
    if (has(key.modifiers, key_modifiers::alt)) out += "Alt+";
    return out + key.key;
}

// One line per item: "<submenu> | <shown text> | <mnemonic> | <key> | <scope>.<command>",
// marked "(page first)" where the page sees the key before the application.
std::vector<std::string> dump(const menu_bar& bar) {
    std::vector<std::string> lines;
    for (const auto& menu : bar.submenus) {
        // Without this line an empty submenu would leave no trace in the dump, since the loop
        // below would not run.
        if (menu.items.empty()) lines.push_back(menu.title + " | (empty)");
        for (const auto& item : menu.items) {
            // Separators are written before command_info is asked, so their command field plays no
            // part in the result.
            if (item.kind == menu_item_kind::separator) {
                lines.push_back(menu.title + " | ---");
                continue;
            }
            // Scope, name and key owner belong to the command, not the item, so the two "Close
            // Window" items agree on them.
            const auto info = command_info(item.command);
            // A missing mnemonic or key leaves its column empty but keeps the bars, hence the
            // double spaces in expected lines such as "About Quolvex |  |  | app.about".
            lines.push_back(menu.title + " | " + shown_text(item.marked_text) + " | " +
                            mnemonic(item.marked_text).value_or("") + " | " +
                            (item.key ? describe(*item.key) : "") + " | " +
                            (info.scope == command_scope::application ? "app." : "win.") +
                            std::string(info.name) +
                            (info.keys == key_owner::page_first ? " (page first)" : "") +
                            (item.enabled ? "" : " (disabled)"));
        }
    }
    return lines;
}

TEST(application_menu, the_linux_menu_bar_item_by_item) {
    const std::vector<std::string> expected = {
        "Quolvex | About Quolvex |  |  | app.about",
        "Quolvex | ---",
        "Quolvex | Hide Quolvex |  |  | app.hide",
        "Quolvex | ---",
        "Quolvex | Quit Quolvex |  | Control+q | app.quit",
        "File | Close Window | l | Control+w | win.close",
        "Edit | Undo |  | Control+z | win.undo (page first)",
        "Edit | Redo |  | Control+Shift+z | win.redo (page first)",
        "Edit | ---",
        "Edit | Cut | t | Control+x | win.cut (page first)",
        "Edit | Copy | C | Control+c | win.copy (page first)",
        "Edit | Paste | P | Control+v | win.paste (page first)",
        "Edit | Select All | A | Control+a | win.select-all (page first)",
        "View | Toggle Full Screen |  | F11 | win.fullscreen",
        "Window | Minimize | M |  | win.minimize",
        "Window | Zoom |  |  | win.zoom",
        "Window | ---",
        "Window | Close Window | l | Control+w | win.close",
    };
    // The whole vectors are compared, so an added, dropped, moved or disabled item fails. Both
    // arguments are the same here; the next test tells them apart.
    EXPECT_EQ(dump(application_menu("Quolvex", "Quolvex")), expected);
}

TEST(application_menu, submenu_titles_and_roles) {
    // The two names differ, which shows that the first submenu takes its title from the second
    // argument.
    const auto bar = application_menu("Quolvex", "Quol_vex & Co");
    std::vector<std::string> titles;
    std::vector<submenu_role> roles;
    for (const auto& menu : bar.submenus) {
        titles.push_back(menu.title);
        roles.push_back(menu.role);
    }
    EXPECT_EQ(bar.accessible_name, "Application menu");
    // The product name titles the first submenu as it is, markers and all.
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Quol_vex & Co", "File", "Edit", "View", "Window"}));
    // Roles are collected in step with the titles, so the last entry, window_menu, belongs to
    // "Window".
    EXPECT_EQ(roles,
              (std::vector<submenu_role>{submenu_role::none, submenu_role::none, submenu_role::none,
                                         submenu_role::none, submenu_role::window_menu}));
}

struct name_case {
    std::string_view application_name;
    std::string_view about, hide, quit;  // shown texts
};
// Names the case in test listings.
void PrintTo(const name_case& c, std::ostream* out) {
    std::ostream& os = *out;
    os << '"' << c.application_name << '"';
}

class application_name : public testing::TestWithParam<name_case> {};

// Separators sit at indexes 1 and 3, so the named items are 0, 2 and 4. The size is asserted, not
// merely expected, because indexing a shorter vector would be undefined.
TEST_P(application_name, appears_in_about_hide_and_quit) {
    const auto& c = GetParam();
    const auto bar = application_menu(c.application_name, "Quolvex");
    const auto& items = bar.submenus.at(0).items;
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(shown_text(items[0].marked_text), c.about);
    EXPECT_EQ(shown_text(items[2].marked_text), c.hide);
    EXPECT_EQ(shown_text(items[4].marked_text), c.quit);
    // A "&" in the name is literal text, never a mnemonic.
    EXPECT_EQ(mnemonic(items[0].marked_text), std::nullopt);
}

// Blank names must also lose the space after the verb, giving "About" and not "About ". Since
// shown_text turns "&&" into "&", the name's ampersands have to be doubled in the marked text:
// "A&B" goes in as "A&&B" and is shown as "A&B".
INSTANTIATE_TEST_SUITE_P(
    table, application_name,
    testing::Values(name_case{"", "About", "Hide", "Quit"},
                    name_case{" \t\n ", "About", "Hide", "Quit"},
                    name_case{"\xC2\xA0\xE3\x80\x80", "About", "Hide",
                              "Quit"},  // NBSP, ideographic
                    name_case{"  Quolvex\n", "About Quolvex", "Hide Quolvex", "Quit Quolvex"},
                    name_case{"A&B", "About A&B", "Hide A&B", "Quit A&B"},
                    name_case{"&&x&", "About &&x&", "Hide &&x&", "Quit &&x&"},
                    name_case{"Квол векс", "About Квол векс", "Hide Квол векс", "Quit Квол векс"}));

// The search covers the whole dumped line, submenu title and command name included, and is
// case-sensitive.
TEST(application_menu, hide_others_and_services_are_left_out_on_linux) {
    for (const auto& line : dump(application_menu("Quolvex", "Quolvex"))) {
        EXPECT_EQ(line.find("Others"), std::string::npos) << line;
        EXPECT_EQ(line.find("Services"), std::string::npos) << line;
    }
}

// The mnemonic is a string, not a char, because a letter such as "Ф" takes two bytes in UTF-8.
// nullopt means that no letter is marked.
struct marker_case {
    std::string_view marked;
    std::string_view shown;
    std::optional<std::string> mnemonic_letter;
    std::string_view underscored;
};
// Names the case in test listings.
void PrintTo(const marker_case& c, std::ostream* out) {
    std::ostream& os = *out;
    os << '"' << c.marked << '"';
}

class mnemonic_markers : public testing::TestWithParam<marker_case> {};

// The three helpers read the same marked text and must agree on which "&" is the marker.
TEST_P(mnemonic_markers, are_removed_and_translated) {
    const auto& c = GetParam();
    EXPECT_EQ(shown_text(c.marked), c.shown);
    EXPECT_EQ(mnemonic(c.marked), c.mnemonic_letter);
    EXPECT_EQ(underscore_mnemonic_text(c.marked), c.underscored);
}

// In "&&&x" the first pair is a literal "&" and the third marks x, giving "&x", "x" and "&_x". In
// "&a&b" the first marker wins and the second is dropped. Literal underscores are doubled so that
// the single one left marks the mnemonic.
INSTANTIATE_TEST_SUITE_P(
    table, mnemonic_markers,
    testing::Values(
        marker_case{"Cu&t", "Cut", "t", "Cu_t"}, marker_case{"&Copy", "Copy", "C", "_Copy"},
        marker_case{"Undo", "Undo", std::nullopt, "Undo"},
        marker_case{"A&&B", "A&B", std::nullopt, "A&B"}, marker_case{"&&&x", "&x", "x", "&_x"},
        marker_case{"trailing&", "trailing", std::nullopt, "trailing"},
        marker_case{"&a&b", "ab", "a", "_ab"},
        marker_case{"snake_case &x", "snake_case x", "x", "snake__case _x"},
        marker_case{"&Файл", "Файл", "Ф", "_Файл"}, marker_case{"", "", std::nullopt, ""}));

// Each underscore is doubled, even in a run: the two at the end of "Quol_vex__" become four.
TEST(mnemonic_markers, underscores_are_escaped_in_plain_titles) {
    EXPECT_EQ(escape_underscores("Quol_vex__"), "Quol__vex____");
    EXPECT_EQ(escape_underscores("File"), "File");
}

}  // namespace
}  // namespace quolvex
