/*
 * Fills the embedded script template with the application's address and host, each written as a
 * JSON string literal so that quotes or backslashes in it cannot end the string early.
 */
#include "initialization_script.h"

#include "initialization_script_template.h"
#include "json_string_literal.h"
#include "template_text.h"

namespace quolvex {
namespace {

constexpr std::string_view app_url_slot = "@APP_URL@";
constexpr std::string_view app_host_slot = "@APP_HOST@";

}  // namespace

result<std::string> initialization_script(const whatwg::url& app_url) {
    const std::string url_literal = json_string_literal(app_url.href());
    if (!app_url.has_host()) {
        return error{error_kind::invalid_input, std::string(app_url_has_no_host_message)};
    }
    const std::string host_literal = json_string_literal(app_url.hostname());

    return fill_template(embedded::initialization_script_template,
                         {{app_url_slot, url_literal}, {app_host_slot, host_literal}});
}

}  // namespace quolvex
