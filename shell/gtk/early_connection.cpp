#include "early_connection.h"

#include <string>

#include "early_connection_template.h"
#include "json_string_literal.h"
#include "template_text.h"
#include "user_script.h"

namespace quolvex::gtk {

void prepare_early_connection(WebKitNetworkSession* session, WebKitUserContentManager* content,
                              std::string_view first_address, const whatwg::url& destination) {
    std::string host(destination.hostname());
    if (host.empty()) return;
    if (host.front() == '[') host = host.substr(1, host.size() - 2);  // an IPv6 address
    // An address is handed over as well: nothing is looked up for it, but the
    // engine readies its proxy resolution, which the first connection would
    // otherwise wait for (measured: about 10 ms, and no more waits of 100 ms).
    webkit_network_session_prefetch_dns(session, host.c_str());

    const std::string origin =
        std::string(destination.protocol()) + "//" + std::string(destination.host());
    const std::string first_literal = json_string_literal(first_address);
    const std::string origin_literal = json_string_literal(origin);
    add_user_script(
        content,
        fill_template(embedded::early_connection_template,
                      {{"@FIRST_ADDRESS@", first_literal}, {"@APP_ORIGIN@", origin_literal}}),
        script_frames::top_level_only, shell_script_world);
}

}  // namespace quolvex::gtk
