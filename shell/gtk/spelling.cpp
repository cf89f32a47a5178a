#include "spelling.h"

#include <enchant.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "spell_checking.h"

namespace quolvex::gtk {
namespace {

void on_dictionary_listed(const char* tag, const char*, const char*, const char*,
                          void* data) noexcept {
    try {
        if (tag != nullptr) static_cast<std::set<std::string>*>(data)->insert(tag);
    } catch (...) {
    }
}

std::set<std::string> installed_dictionaries() {
    std::set<std::string> tags;
    EnchantBroker* broker = enchant_broker_init();
    if (broker == nullptr) return tags;
    enchant_broker_list_dicts(broker, on_dictionary_listed, &tags);
    enchant_broker_free(broker);
    return tags;
}

}  // namespace

void enable_spell_checking(WebKitWebContext* context) noexcept {
    try {
        std::vector<std::string_view> locale_names;
        for (const char* const* name = g_get_language_names(); *name != nullptr; ++name) {
            locale_names.emplace_back(*name);
        }
        const auto languages = spell_checking_languages(locale_names, installed_dictionaries());
        // With no list the engine would fall back to any dictionary it finds:
        // with none that fits, nothing is checked.
        if (languages.empty()) {
            webkit_web_context_set_spell_checking_enabled(context, FALSE);
            return;
        }
        std::vector<const char*> list;
        for (const auto& language : languages) list.push_back(language.c_str());
        list.push_back(nullptr);
        webkit_web_context_set_spell_checking_languages(context, list.data());
        webkit_web_context_set_spell_checking_enabled(context, TRUE);
    } catch (...) {
        webkit_web_context_set_spell_checking_enabled(context, FALSE);
    }
}

}  // namespace quolvex::gtk
