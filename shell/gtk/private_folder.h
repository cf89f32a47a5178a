#pragma once

// Folders of the process's own, for what the user's folders cannot take.

#include <glib-object.h>

#include <optional>
#include <string>

namespace quolvex::gtk {

// A new folder named after `purpose` under the temporary folder, or else under
// the user's runtime folder; removed with everything in it when `owner` is
// finalized. Nothing when neither can take one.
std::optional<std::string> make_private_folder(GObject* owner, const char* purpose);

// Removes `path` and everything in it, following no links.
void remove_private_folder(const char* path) noexcept;

}  // namespace quolvex::gtk
