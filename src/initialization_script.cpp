#include "initialization_script.h"

#include <algorithm>

#include "initialization_script_template.h"
#include "json_string_literal.h"

namespace quolvex {
namespace {

constexpr std::string_view app_url_slot = "@APP_URL@";
constexpr std::string_view app_host_slot = "@APP_HOST@";

// The template with every slot replaced by its value. Slots are looked for in
// the template only, never in a value already written: an application URL may
// itself contain the text of a slot (e.g. "https://host/@APP_HOST@").
std::string fill_slots(std::string_view text, std::string_view url_value,
                       std::string_view host_value) {
    std::string out;
    out.reserve(text.size() + url_value.size() + host_value.size());
    while (true) {
        const auto url_at = text.find(app_url_slot);
        const auto host_at = text.find(app_host_slot);
        const auto at = std::min(url_at, host_at);
        if (at == std::string_view::npos) break;
        const bool url = at == url_at;
        out.append(text.substr(0, at));
        out.append(url ? url_value : host_value);
        text.remove_prefix(at + (url ? app_url_slot : app_host_slot).size());
    }
    out.append(text);
    return out;
}

}  // namespace

result<std::string> initialization_script(const whatwg::url& app_url) {
    const std::string url_literal = json_string_literal(app_url.href());
    if (!app_url.has_host()) {
        return error{error_kind::invalid_input, std::string(app_url_has_no_host_message)};
    }
    const std::string host_literal = json_string_literal(app_url.hostname());

    return fill_slots(embedded::initialization_script_template, url_literal, host_literal);
}

}  // namespace quolvex
