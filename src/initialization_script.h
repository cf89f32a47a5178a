#pragma once

// The script that runs first in every top-level document of the window: it marks
// the page as running inside the client, hands the startup page its target and
// turns new-tab links that leave the application into same-window navigations.

#include <string>

#include "result.h"
#include "whatwg/url.h"

namespace quolvex {

inline constexpr std::string_view app_url_has_no_host_message = "application URL has no host";

result<std::string> initialization_script(const whatwg::url& app_url);

}  // namespace quolvex
