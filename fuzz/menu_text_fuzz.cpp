// libFuzzer target: the menu text rules. For arbitrary marked text, the text a
// user sees, the mnemonic and the underscore form agree with each other; an
// application name always shows as itself, trimmed, and never carries a mnemonic.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "menu_model.h"

namespace {

using namespace quolvex;
using quolvex::fuzz::check;

// How a toolkit reads the underscore convention: "__" is "_", and the first
// other "_" marks the next character as the mnemonic.
struct underscore_reading {
    std::string shown;
    std::optional<std::size_t> mnemonic_at;  // offset into the underscore text
};

// Walks the bytes once, left to right. For "_File__x_" the first "_" sets mnemonic_at to 1, the
// pair gives one "_", and the last "_" has nothing to mark and is dropped, so shown is "File_x".
underscore_reading read_underscores(std::string_view text) {
    underscore_reading out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '_') {
            out.shown += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '_') {
            out.shown += '_';
            // Steps over the second "_" of the pair, which would otherwise be read as a marker for
            // the character after it.
            ++i;
        } else if (i + 1 < text.size() && !out.mnemonic_at) {
            // The marked character is not consumed here; the next round adds it to shown. Later
            // single underscores fail the condition above and vanish from shown without moving the
            // mnemonic.
            out.mnemonic_at = i + 1;
        }
    }
    return out;
}

bool is_white_space_text(std::string_view text) {
    // The ASCII members and the two-byte ones are enough to tell an untrimmed end.
    for (std::string_view w :
         {" ", "\t", "\n", "\v", "\f", "\r", "\xC2\x85", "\xC2\xA0", "\xE3\x80\x80", "\xE2\x80\x80",
          "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xAF"}) {
        if (text == w) return true;
    }
    return false;
}

void check_marked_text(std::string_view marked) {
    const std::string shown = shown_text(marked);
    const std::string underscored = underscore_mnemonic_text(marked);
    const underscore_reading reading = read_underscores(underscored);
    check(reading.shown == shown, "the underscore form shows the same text", marked);

    const auto letter = mnemonic(marked);
    // A mnemonic that is itself "_" is left out, because a marker followed by "_" reads as a
    // literal underscore in this form.
    if (letter && *letter != "_") {
        // The offset counts into the underscore text, markers included, so it is applied to
        // underscored and not to shown. It is always inside that text, so substr cannot throw.
        check(reading.mnemonic_at.has_value() &&
                  std::string_view(underscored).substr(*reading.mnemonic_at).starts_with(*letter),
              "the underscore form marks the same mnemonic", marked);
    }
    if (!letter) check(!reading.mnemonic_at, "no marker, no mnemonic", marked);
    check(shown.size() <= marked.size(), "markers are only ever removed", marked);

    // For "a_b" the escaped form has to read like "a__b": shown is "a_b" again and no mnemonic is
    // set. The reading owns its text, so the temporary may go.
    const underscore_reading escaped = read_underscores(escape_underscores(marked));
    check(escaped.shown == marked && !escaped.mnemonic_at, "an escaped text shows as itself",
          marked);
}

void check_application_name(std::string_view name, std::string_view product) {
    const std::string trimmed = application_name_for_menu(name);
    // A name trimmed to nothing passes, since an empty string is found at offset 0.
    check(std::string_view(name).find(trimmed) != std::string_view::npos, "trimming keeps a part",
          name);
    check(application_name_for_menu(trimmed) == trimmed, "trimming twice changes nothing", name);
    for (std::string_view end :
         {std::string_view(trimmed).substr(0, 1),
          std::string_view(trimmed).substr(trimmed.empty() ? 0 : trimmed.size() - 1)}) {
        check(!is_white_space_text(end), "no white space is left at either end", name);
    }

    const menu_bar bar = application_menu(name, product);
    check(!bar.submenus.empty() && bar.submenus.front().title == product,
          "the product name titles the first submenu, unchanged", product);
    int named_items = 0;
    for (const submenu& menu : bar.submenus) {
        for (const menu_item& item : menu.items) {
            if (item.kind != menu_item_kind::command) continue;
            // Compares what the user sees, so an empty name must give "About" alone, with no
            // trailing space. The three expected texts differ from their first letter, so an item
            // counts at most once.
            const std::string shown = shown_text(item.marked_text);
            for (std::string_view base : {"About", "Hide", "Quit"}) {
                const std::string expected =
                    trimmed.empty() ? std::string(base) : std::string(base) + " " + trimmed;
                if (shown == expected &&
                    (item.command == menu_command::about || item.command == menu_command::hide ||
                     item.command == menu_command::quit)) {
                    ++named_items;
                    // Equal shown text is not enough, as markers do not appear in it; the mnemonic
                    // is asked for separately.
                    check(!mnemonic(item.marked_text), "the name brings no mnemonic", name);
                }
            }
        }
    }
    check(named_items == 3, "About, Hide and Quit show the name as given", name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // Runs on the whole input, NUL bytes included, and so comes before take_field shortens it.
    check_marked_text(input);
    // "Foo\0Bar" gives the name "Foo" and leaves "Bar" as the product; without a NUL the product
    // is empty.
    const std::string_view name = quolvex::fuzz::take_field(input);
    check_application_name(name, input);
    return 0;
}
