#pragma once

// Getting the connection to the application ready while the window's first page
// shows, so that the hand-over there waits for none of it.

#include <webkit/webkit.h>

#include <string_view>

#include "whatwg/url.h"

namespace quolvex::gtk {

// Looks the destination's host up and, once `first_address` has a document,
// opens a connection to the destination's origin. Nothing is requested over it
// before the page hands over.
void prepare_early_connection(WebKitNetworkSession* session, WebKitUserContentManager* content,
                              std::string_view first_address, const whatwg::url& destination);

}  // namespace quolvex::gtk
