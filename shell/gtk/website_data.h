#pragma once

// The web view's persistent website data store: cookies, local storage,
// IndexedDB and caches survive from one run to the next.

#include <webkit/webkit.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gobject_ptr.h"
#include "result.h"

namespace quolvex::gtk {

// A network session with data and cache folders under the XDG data and cache
// homes, named by `application_id`. Downloads are cancelled as they start.
result<gobject_ptr<WebKitNetworkSession>> persistent_network_session(
    std::string_view application_id);

// Called before GTK or the engine read them. An XDG data or cache home that
// cannot be a folder at all (a file in its path) keeps the engine's sandbox from
// starting any web process: a private folder under the temporary folder stands
// in for it, for this run only. Returns the folders made, for `remove_folders`.
std::vector<std::string> stand_in_for_impossible_homes();
void remove_folders(const std::vector<std::string>& folders) noexcept;

// The data folder named by `application_id`, made when it is missing, when it
// cannot keep what the engine writes (a file in its place, no permission, a full
// disk); nothing when it can.
std::optional<std::string> unwritable_data_folder(std::string_view application_id);

}  // namespace quolvex::gtk
