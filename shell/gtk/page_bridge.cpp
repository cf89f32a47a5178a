/*
 * Carries a page's invocation to the access authority and its answer back. Installing the bridge
 * injects two scripts into top-level documents: the page's one, and a relay that lives in its own
 * script world and is filled in with the key and handler name. The relay's message reaches
 * answer_invocation, which reads three strings from it, asks for a decision, and then replies or
 * keeps the reply pending.
 */
#include "page_bridge.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_relay_template.h"
#include "gobject_ptr.h"
#include "json_string_literal.h"
#include "load_failure.h"
#include "page_bridge_script.h"
#include "template_text.h"
#include "user_script.h"

namespace quolvex::gtk {
namespace {

// A missing field and one that is not a string both come back empty, so odd input reaches the
// decision instead of throwing.
std::string string_field(const nlohmann::json& message, const char* name) {
    const auto found = message.find(name);
    return found != message.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Resolves the relay's promise with `result`, as JSON so that any text survives whole.
void answer(WebKitScriptMessageReply* reply, JSCValue* message, const nlohmann::json& result) {
    JSCContext* js = jsc_value_get_context(message);
    const std::string text = result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const auto value = gobject_ptr<JSCValue>::adopt(jsc_value_new_from_json(js, text.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
}

// The failure page is the client's own and needs no command: it gets no bridge.
constexpr const char* failure_page_pattern = "quolvex://localhost/failure.html*";
static_assert(std::string_view(failure_page_pattern).starts_with(failure_page_address));
constexpr const char* const bridge_block_list[] = {failure_page_pattern, nullptr};

constexpr std::string_view message_signal_prefix = "script-message-with-reply-received::";
// The signal's detail must equal the handler's name, or the messages would never arrive. Taking
// the prefix off leaves "quolvexBridge", so renaming just one of the two constants stops the
// build.
static_assert(std::string_view(bridge_message_signal).starts_with(message_signal_prefix) &&
              std::string_view(bridge_message_signal).substr(message_signal_prefix.size()) ==
                  bridge_handler_name);

}  // namespace

page_bridge::~page_bridge() {
    // Balances the reference that answer_invocation took for each held reply.
    for (auto* reply : unanswered) webkit_script_message_reply_unref(reply);
}

void install_page_bridge(WebKitUserContentManager* content, const application_context& context) {
    // Encoded as literals so that quotes or backslashes in the text cannot end the string inside
    // the relay's source.
    const std::string key_literal = json_string_literal(context.access.invocation_key().text());
    const std::string handler_literal = json_string_literal(bridge_handler_name);
    const std::string relay =
        fill_template(embedded::bridge_relay_template,
                      {{"@INVOCATION_KEY@", key_literal}, {"@HANDLER_NAME@", handler_literal}});
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content, bridge_handler_name, bridge_world);

    add_user_script(content, std::string(embedded::page_bridge_script),
                    script_frames::top_level_only, nullptr, bridge_block_list);
    add_user_script(content, relay, script_frames::top_level_only, bridge_world, bridge_block_list);
}

void answer_invocation(page_bridge& bridge, JSCValue* value,
                       WebKitScriptMessageReply* reply) noexcept {
    try {
        g_autofree char* text = jsc_value_to_json(value, 0);
        // Parsing without exceptions: malformed text gives a discarded value, which is not an
        // object, so all three fields stay empty and the decision is still asked for.
        const auto message = nlohmann::json::parse(text != nullptr ? text : "null", nullptr, false);
        const std::string key = message.is_object() ? string_field(message, "key") : std::string();
        const std::string url = message.is_object() ? string_field(message, "url") : std::string();
        const std::string command =
            message.is_object() ? string_field(message, "command") : std::string();

        const decision verdict = bridge.context->access.decide(
            invocation{.document_url = url, .command = command, .key = key});
        switch (verdict.outcome) {
            case invocation_outcome::no_answer:
                std::fprintf(stderr, "%.*s\n", static_cast<int>(wrong_key_line.size()),
                             wrong_key_line.data());
                // The extra reference keeps the reply alive after this handler returns.
                bridge.unanswered.push_back(webkit_script_message_reply_ref(reply));
                return;
            case invocation_outcome::refused:
                // As a value the relay turns into the rejection: an error message
                // would end at the first NUL of a command name.
                answer(reply, value, {{"refused", verdict.message}});
                return;
            case invocation_outcome::answered_by_shell:
                // No channel ever holds data: the fetch answers with nothing.
                answer(reply, value, {{"value", nullptr}});
                return;
        }
    } catch (...) {
    }
    // Reached after an exception, which must not leave a noexcept function called from C, or for
    // an outcome that no case handles.
    webkit_script_message_reply_return_error_message(reply, "invocation could not be read");
}

}  // namespace quolvex::gtk
