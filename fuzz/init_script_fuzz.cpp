// libFuzzer target: the injected page script for arbitrary valid URLs. The
// script is the template with both slots filled, each with the JSON literal of
// its value, and nothing else changed; a URL without a host is refused.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "initialization_script.h"
#include "initialization_script_template.h"
#include "json_string_literal.h"
#include "whatwg/url.h"

namespace {

using namespace quolvex;
using quolvex::fuzz::check;

// The template with each slot replaced, found in the template alone.
std::string filled_template(std::string_view url_literal, std::string_view host_literal) {
    const std::string_view text = embedded::initialization_script_template;
    std::string out;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t url_at = text.find("@APP_URL@", from);
        const std::size_t host_at = text.find("@APP_HOST@", from);
        const std::size_t at = std::min(url_at, host_at);
        if (at == std::string_view::npos) break;
        out += text.substr(from, at - from);
        out += at == url_at ? url_literal : host_literal;
        from = at + (at == url_at ? 9 : 10);
    }
    out += text.substr(std::min(from, text.size()));
    return out;
}

void check_script(const whatwg::url& url) {
    const auto script = initialization_script(url);
    const std::string href(url.href());
    if (!url.has_host()) {
        check(!script && script.error().message == app_url_has_no_host_message,
              "a URL without a host is refused", href);
        return;
    }
    check(script.has_value(), "a URL with a host gives a script", href);
    const std::string url_literal = json_string_literal(url.href());
    const std::string host_literal = json_string_literal(url.hostname());
    check(url_literal.front() == '"' && url_literal.back() == '"' &&
              url_literal.find_first_of("\n\r") == std::string::npos,
          "the literal is one quoted line", href);
    check(script->find(url_literal) != std::string::npos, "the script holds the href's literal",
          href);
    check(script.value() == filled_template(url_literal, host_literal),
          "the script is the template with both slots filled and nothing else", href);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static const whatwg::url base = *whatwg::parse("https://app.quolvex.ru/");
    if (const auto url = whatwg::parse(input)) check_script(*url);
    if (const auto url = whatwg::parse(input, &base)) check_script(*url);
    return 0;
}
