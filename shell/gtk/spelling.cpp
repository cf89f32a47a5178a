#include "spelling.h"

#include <enchant.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gobject_ptr.h"
#include "local_page.h"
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

// The window's first document, as the engine reports its address.
bool is_startup_page(const char* uri) noexcept {
    if (uri == nullptr) return true;
    const std::string_view address(uri);
    if (!address.starts_with(local_page_origin)) return false;
    const std::string_view path = address.substr(local_page_origin.size());
    return path.empty() || path == "/" || path == "/index.html";
}

gboolean enable_when_idle(gpointer data) noexcept {
    enable_spell_checking(static_cast<WebKitWebContext*>(data));
    return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer) noexcept {
    if (event != WEBKIT_LOAD_FINISHED || is_startup_page(webkit_web_view_get_uri(web_view))) {
        return;
    }
    g_signal_handlers_disconnect_by_func(web_view, reinterpret_cast<gpointer>(on_load_changed),
                                         nullptr);
    // After the other handlers of this load, and after what the loop has ready.
    auto context = gobject_ptr<WebKitWebContext>::retain(webkit_web_view_get_context(web_view));
    g_idle_add_full(G_PRIORITY_LOW, enable_when_idle, context.release(), g_object_unref);
}

}  // namespace

void enable_spell_checking_after_first_page(WebKitWebView* web_view) noexcept {
    g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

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
