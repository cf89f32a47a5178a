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

// The homes a run stands in for.
struct stand_in_homes {
    // Made under the temporary folder, for `remove_folders` at the end of the run.
    std::vector<std::string> folders;
    // The data home the user gave, when a private folder stands in for it.
    std::optional<std::string> replaced_data_home;
};

// Called before GTK or the engine read them. An XDG data or cache home that
// cannot be a folder at all (a file in its path) keeps the engine's sandbox from
// starting any web process: a private folder under the temporary folder stands
// in for it, for this run only.
stand_in_homes stand_in_for_impossible_homes();
void remove_folders(const std::vector<std::string>& folders) noexcept;

// Where the website data named by `application_id` goes.
struct data_folder {
    std::string path;
    // It keeps what the engine writes. Otherwise (a file in its place, no
    // permission, a full disk, a data home stood in for) nothing is kept, and
    // the window names `path`.
    bool kept = false;
};

// Decides it once, and makes the folder when it is missing.
data_folder website_data_folder(std::string_view application_id,
                                const std::optional<std::string>& replaced_data_home);

// A network session that keeps its data in `data` when it can and its cache
// under the XDG cache home, named by `application_id`. Downloads are cancelled
// as they start.
result<gobject_ptr<WebKitNetworkSession>> persistent_network_session(
    std::string_view application_id, const data_folder& data);

}  // namespace quolvex::gtk
