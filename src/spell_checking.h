#pragma once

// Which installed dictionaries the page's text fields are checked with.

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quolvex {

// `locale_names`: the user's languages, most preferred first, as the C library
// spells them ("ru_RU.UTF-8", "ru_RU", "ru", "C"). `installed`: the tags of the
// installed dictionaries ("ru_RU", "en_US", "de").
//
// Returns the dictionaries to check with, each spelled as installed: one for each
// of the user's languages that has one, then Russian and English when installed
// and not already chosen. A language without a territory takes its own
// dictionary, else the one of its main territory ("de_DE", "en_US"), else the
// first by name. Empty when nothing fits: then nothing is checked at all.
std::vector<std::string> spell_checking_languages(std::span<const std::string_view> locale_names,
                                                  const std::set<std::string>& installed);

}  // namespace quolvex
