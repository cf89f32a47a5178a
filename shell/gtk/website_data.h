#pragma once

// The web view's persistent website data store: cookies, local storage,
// IndexedDB and caches survive from one run to the next.

#include <webkit/webkit.h>

#include <string_view>

#include "gobject_ptr.h"
#include "result.h"

namespace quolvex::gtk {

// A network session with data and cache folders under the XDG data and cache
// homes, named by `application_id`. Downloads are cancelled as they start.
result<gobject_ptr<WebKitNetworkSession>> persistent_network_session(
    std::string_view application_id);

}  // namespace quolvex::gtk
