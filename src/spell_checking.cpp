/*
 * Picks spell-checking dictionaries by bringing locale names and installed tags to one spelling,
 * then returns the matches as they were installed. The user's locales are handled first, in their
 * order, and Russian and English after them, so the result keeps that order of preference. The
 * later steps depend on what the earlier ones have already chosen.
 */
#include "spell_checking.h"

#include <algorithm>
#include <optional>

namespace quolvex {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// "ru-RU", "RU_ru" and "ru_RU" name the same dictionary.
std::string normalized_tag(std::string_view tag) {
    std::string out;
    out.reserve(tag.size());
    // What stands before the first separator is lowered and all after it raised: "sr-latn-rs"
    // becomes "sr_LATN_RS". Without a separator the whole tag is a language, so "RU" becomes "ru".
    const std::size_t territory = tag.find_first_of("_-");
    for (std::size_t i = 0; i < tag.size(); ++i) {
        const char c = tag[i];
        if (c == '-') {
            out += '_';
        } else {
            out += territory != std::string_view::npos && i > territory ? ascii_upper(c)
                                                                        : ascii_lower(c);
        }
    }
    return out;
}

// "ru_RU.UTF-8@latin" -> "ru_RU"; the codeset and the modifier do not choose a dictionary.
std::string_view without_codeset_and_modifier(std::string_view name) {
    // With neither mark present find_first_of gives npos, and substr then keeps the whole name.
    return name.substr(0, name.find_first_of(".@"));
}

std::string_view language_of(std::string_view tag) { return tag.substr(0, tag.find('_')); }

// Holds the installed dictionaries sorted and the chosen ones in order of choice. Lookups use the
// normalized spelling; result() gives back the installed one.
class chooser {
public:
    explicit chooser(const std::set<std::string>& installed) {
        for (const auto& tag : installed) {
            if (!tag.empty()) installed_.push_back({normalized_tag(tag), tag});
        }
        // The order decides ties: if both "ru-RU" and "ru_RU" are installed, "-" sorts before "_"
        // and find returns "ru-RU".
        std::sort(installed_.begin(), installed_.end());
    }

    void choose_for_locale(std::string_view name) {
        const std::string tag = normalized_tag(without_codeset_and_modifier(name));
        // Compared in lower case because the tag is normalized by now: "C.UTF-8" arrives as "c".
        if (tag.empty() || tag == "c" || tag == "posix") return;
        // A name with a territory takes its exact match or nothing: "de_AT" does not fall back to
        // "de_DE". Exact matches skip the one-per-language check, so "en_GB" and "en_US" can both
        // be chosen.
        if (auto exact = find(tag)) {
            add(*exact);
        } else if (tag.find('_') == std::string::npos) {
            choose_for_language(tag);
        }
    }

    // The language's dictionary unless one of it was chosen already.
    void choose_for_language(std::string_view language) {
        // With "en_GB" already chosen, the closing call for "en" adds nothing.
        if (std::any_of(chosen_.begin(), chosen_.end(),
                        [&](const entry& e) { return language_of(e.normalized) == language; })) {
            return;
        }
        if (auto own = find(language)) return add(*own);
        if (auto main = find(std::string(language) + "_" + main_territory(language))) {
            return add(*main);
        }
        for (const auto& candidate : installed_) {
            if (language_of(candidate.normalized) == language) return add(candidate);
        }
    }

    std::vector<std::string> result() const {
        std::vector<std::string> tags;
        for (const auto& e : chosen_) tags.push_back(e.installed);
        return tags;
    }

private:
    struct entry {
        std::string normalized;
        std::string installed;
        friend auto operator<=>(const entry&, const entry&) = default;
    };

    static std::string main_territory(std::string_view language) {
        // The upper-cased language serves as territory for the rest ("ru" gives "RU"), but "en_EN"
        // would not find "en_US".
        if (language == "en") return "US";
        std::string territory;
        for (char c : language) territory += ascii_upper(c);
        return territory;
    }

    std::optional<entry> find(std::string_view normalized) const {
        for (const auto& candidate : installed_) {
            if (candidate.normalized == normalized) return candidate;
        }
        return std::nullopt;
    }

    void add(const entry& e) {
        // Keeps a dictionary from being listed twice when the locales hold both "ru_RU.UTF-8" and
        // "ru_RU".
        if (std::find(chosen_.begin(), chosen_.end(), e) == chosen_.end()) chosen_.push_back(e);
    }

    std::vector<entry> installed_;
    std::vector<entry> chosen_;
};

}  // namespace

std::vector<std::string> spell_checking_languages(std::span<const std::string_view> locale_names,
                                                  const std::set<std::string>& installed) {
    chooser choose(installed);
    for (std::string_view name : locale_names) choose.choose_for_locale(name);
    // The web application's own languages, for every user who has their dictionaries.
    choose.choose_for_language("ru");
    choose.choose_for_language("en");
    return choose.result();
}

}  // namespace quolvex
