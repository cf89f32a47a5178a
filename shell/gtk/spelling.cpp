/*
 * Chooses the spell-checking languages and can put the work off until a key is pressed. A key
 * controller on the web view sees the first press, on_first_key queues an idle callback, and
 * enable_when_idle removes the controller and calls enable_spell_checking. There the user's locale
 * names and the dictionaries Enchant lists go to spell_checking_languages, and its result is set
 * on the web context.
 */
#include "spelling.h"

#include <enchant.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gobject_ptr.h"
#include "spell_checking.h"

namespace quolvex::gtk {
namespace {

// Runs once per listed dictionary, inside enchant_broker_list_dicts; `data` is the set in
// installed_dictionaries, which drops repeated tags. No exception may unwind through the C
// library, so a tag that cannot be stored is skipped.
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

// The key controller that waits for the first key, and its web view.
struct first_key_watch {
    // Strong references: both objects must still exist when the idle callback runs, even if the
    // window has closed meanwhile.
    gobject_ptr<WebKitWebView> web_view;
    gobject_ptr<GtkEventController> keys;
};

gboolean enable_when_idle(gpointer data) noexcept {
    // Takes ownership of the struct allocated in on_first_key, so the early return frees it too.
    std::unique_ptr<first_key_watch> watch(static_cast<first_key_watch*>(data));
    GtkWidget* widget = GTK_WIDGET(watch->web_view.get());
    // A key that closed the window (Control+W, Control+Q) needs no dictionaries.
    if (gtk_widget_get_root(widget) == nullptr) return G_SOURCE_REMOVE;
    gtk_widget_remove_controller(widget, watch->keys.get());
    enable_spell_checking(webkit_web_view_get_context(watch->web_view.get()));
    return G_SOURCE_REMOVE;
}

gboolean on_first_key(GtkEventControllerKey* keys, guint, guint, GdkModifierType,
                      gpointer) noexcept {
    // Disconnected now, since the controller itself goes only at idle: a second key before that
    // would queue a second callback.
    g_signal_handlers_disconnect_by_func(keys, reinterpret_cast<gpointer>(on_first_key), nullptr);
    auto* web_view = WEBKIT_WEB_VIEW(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(keys)));
    // The key reaches the page first; the engine then reads the dictionaries.
    g_idle_add(
        enable_when_idle,
        new first_key_watch{gobject_ptr<WebKitWebView>::retain(web_view),
                            gobject_ptr<GtkEventController>::retain(GTK_EVENT_CONTROLLER(keys))});
    return FALSE;
}

}  // namespace

void enable_spell_checking_on_first_key(WebKitWebView* web_view) noexcept {
    GtkEventController* keys = gtk_event_controller_key_new();
    // The capture phase comes before the web view's own key handling, so a key the page consumes
    // is still seen.
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(on_first_key), nullptr);
    gtk_widget_add_controller(GTK_WIDGET(web_view), keys);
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
        // The engine reads up to a null pointer. The entries borrow from `languages`, which must
        // outlive the call.
        list.push_back(nullptr);
        webkit_web_context_set_spell_checking_languages(context, list.data());
        webkit_web_context_set_spell_checking_enabled(context, TRUE);
    } catch (...) {
        webkit_web_context_set_spell_checking_enabled(context, FALSE);
    }
}

}  // namespace quolvex::gtk
