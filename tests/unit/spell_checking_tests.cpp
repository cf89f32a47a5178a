/*
 * Checks which installed dictionaries spell_checking_languages picks, and in what order, given the
 * user's locale names and the set of installed dictionary names. Each row of one table becomes a
 * test of its own: the row carries both inputs and the expected list, and a single parameterised
 * body compares them. In the expected lists the user's own languages come first, then Russian and
 * English where a dictionary for them is installed, with at most one dictionary per language.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "spell_checking.h"

namespace quolvex {
namespace {

// What the C library gives for LANG=ru_RU.UTF-8, and for LANG=de_AT.UTF-8.
const std::vector<std::string_view> russian = {"ru_RU.UTF-8", "ru_RU", "ru.UTF-8", "ru", "C"};
const std::vector<std::string_view> austrian = {"de_AT.UTF-8", "de_AT", "de.UTF-8", "de", "C"};
// A std::set sorts en_US before ru_RU, so the rows that expect ru_RU first show that the result
// does not simply follow the set's order.
const std::set<std::string> debian_pair = {"en_US", "ru_RU"};

// The views in `locale` own nothing; they point at string literals, which outlive every test.
struct language_case {
    const char* name;
    std::vector<std::string_view> locale;
    std::set<std::string> installed;
    std::vector<std::string> expected;
};
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// language_case. Without it a failure would print the struct as raw bytes.
void PrintTo(const language_case& c, std::ostream* out) { *out << c.name; }

class spell_checking_language : public testing::TestWithParam<language_case> {};

TEST_P(spell_checking_language, is_chosen_from_the_installed_dictionaries) {
    const auto& c = GetParam();
    // Vectors are compared element by element, so a wrong order or a repeated dictionary fails as
    // surely as a missing one.
    EXPECT_EQ(spell_checking_languages(c.locale, c.installed), c.expected);
}

// Results keep the spelling of the installed name: pt_BR matches the dictionary "pt-br" and
// "pt-br" is what comes back. With neither de_AT nor de_DE installed, de_CH wins over de_LI as the
// first in the set's order.
INSTANTIATE_TEST_SUITE_P(
    table, spell_checking_language,
    testing::Values(
        language_case{"russian_locale", russian, debian_pair, {"ru_RU", "en_US"}},
        language_case{
            "c_locale_still_gets_russian_and_english", {"C"}, debian_pair, {"ru_RU", "en_US"}},
        language_case{"no_dictionary_at_all", russian, {}, {}},
        language_case{"only_other_languages_installed", {"C"}, {"de_DE", "fr_FR"}, {}},
        language_case{"locale_language_first",
                      austrian,
                      {"de_AT", "de_DE", "en_US", "ru_RU"},
                      {"de_AT", "ru_RU", "en_US"}},
        // g_get_language_names() also lists the bare language: it takes the
        // language's main territory when the user's own is missing.
        language_case{"missing_territory_falls_back_to_the_main_one",
                      austrian,
                      {"de_CH", "de_DE", "ru_RU"},
                      {"de_DE", "ru_RU"}},
        language_case{"else_the_first_of_the_language", austrian, {"de_CH", "de_LI"}, {"de_CH"}},
        language_case{"a_dictionary_named_by_language_alone", austrian, {"de", "de_CH"}, {"de"}},
        language_case{"locale_without_dictionary",
                      {"ja_JP.UTF-8", "ja_JP", "ja", "C"},
                      debian_pair,
                      {"ru_RU", "en_US"}},
        // One English dictionary: the user's own variant, not the American one too.
        language_case{"british_user",
                      {"en_GB.UTF-8", "en_GB", "en", "C"},
                      {"en_GB", "en_US", "ru_RU"},
                      {"en_GB", "ru_RU"}},
        language_case{"british_user_with_only_american",
                      {"en_GB.UTF-8", "en_GB", "en"},
                      debian_pair,
                      {"en_US", "ru_RU"}},
        language_case{"russian_and_english_from_other_territories",
                      {"C"},
                      {"en_GB", "en_ZA", "ru_UA"},
                      {"ru_UA", "en_GB"}},
        // LANGUAGE=uk:ru gives several languages in the user's order.
        language_case{"several_languages_in_order",
                      {"uk", "ru", "C"},
                      {"en_US", "ru_RU", "uk_UA"},
                      {"uk_UA", "ru_RU", "en_US"}},
        language_case{"modifier_and_codeset_are_ignored",
                      {"sr_RS.UTF-8@latin", "sr_RS@latin"},
                      {"sr_RS"},
                      {"sr_RS"}},
        language_case{"tags_compare_without_case_or_dash",
                      {"pt_BR.UTF-8", "pt_BR"},
                      {"pt-br", "en_us"},
                      {"pt-br", "en_us"}},
        language_case{"posix_and_empty_names_choose_nothing", {"POSIX", "", ".UTF-8"}, {"de"}, {}}),
    [](const testing::TestParamInfo<language_case>& tested) {
        // The row's name becomes part of the test's name, so it must be unique in the table and
        // hold only letters, digits and underscores.
        return std::string(tested.param.name);
    });

}  // namespace
}  // namespace quolvex
