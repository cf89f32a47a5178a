#include "initialization_script.h"

#include "initialization_script_template.h"
#include "json_string_literal.h"

namespace quolvex {
namespace {

constexpr std::string_view app_url_slot = "@APP_URL@";
constexpr std::string_view app_host_slot = "@APP_HOST@";

void fill_slot(std::string& text, std::string_view slot, std::string_view value) {
    const auto at = text.find(slot);
    if (at != std::string::npos) text.replace(at, slot.size(), value);
}

}  // namespace

result<std::string> initialization_script(const whatwg::url& app_url) {
    const std::string url_literal = json_string_literal(app_url.href());
    if (!app_url.has_host()) {
        return error{error_kind::invalid_input, std::string(app_url_has_no_host_message)};
    }
    const std::string host_literal = json_string_literal(app_url.hostname());

    std::string script(embedded::initialization_script_template);
    fill_slot(script, app_url_slot, url_literal);
    fill_slot(script, app_host_slot, host_literal);
    return script;
}

}  // namespace quolvex
