#pragma once

// The page bridge: the page-side invoke, the relay in the client's own script
// world, and the native handler that asks the access authority.

#include <webkit/webkit.h>

#include <memory>
#include <vector>

#include "application_context.h"

namespace quolvex::gtk {

// The script world the relay and the message handler live in.
inline constexpr const char* bridge_world = "quolvex-bridge";
inline constexpr const char* bridge_handler_name = "quolvexBridge";
// The content manager's signal that carries the handler's messages.
inline constexpr const char* bridge_message_signal =
    "script-message-with-reply-received::quolvexBridge";

// The native end of one web view's bridge.
struct page_bridge {
    explicit page_bridge(std::shared_ptr<const application_context> authority)
        : context(std::move(authority)) {}
    ~page_bridge();
    page_bridge(const page_bridge&) = delete;
    page_bridge& operator=(const page_bridge&) = delete;

    // owned
    std::shared_ptr<const application_context> context;
    // Replies to invocations with a wrong key: held, never answered, so that the
    // sender's promise stays pending; released with the bridge.
    std::vector<WebKitScriptMessageReply*> unanswered;
};

// Adds the page's scripts and registers the handler in `content`; its messages
// come as `bridge_message_signal`, for answer_invocation.
void install_page_bridge(WebKitUserContentManager* content, const application_context& context);

// The content manager's message from the relay: the invocation is answered, or
// held without an answer.
void answer_invocation(page_bridge& bridge, JSCValue* value,
                       WebKitScriptMessageReply* reply) noexcept;

}  // namespace quolvex::gtk
