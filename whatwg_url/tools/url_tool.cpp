// Reads one URL per line on standard input, parses it against the optional
// base URL given as the first argument, and prints one JSON object per line.
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "whatwg/url.h"

namespace {

nlohmann::json describe(const whatwg::url& url) {
    return {
        {"href", url.href()},         {"protocol", url.protocol()}, {"username", url.username()},
        {"password", url.password()}, {"host", url.host()},         {"hostname", url.hostname()},
        {"port", url.port()},         {"pathname", url.pathname()}, {"search", url.search()},
        {"hash", url.hash()},
    };
}

int run(int argc, char** argv) {
    std::optional<whatwg::url> base;
    if (argc > 1) {
        auto parsed = whatwg::parse(argv[1]);
        if (!parsed) {
            std::cerr << "base URL: " << whatwg::message(parsed.error()) << '\n';
            return 2;
        }
        base = std::move(parsed).value();
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto parsed = whatwg::parse(line, base ? &*base : nullptr);
        const nlohmann::json out =
            parsed ? describe(*parsed)
                   : nlohmann::json{{"failure", whatwg::message(parsed.error())}};
        std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
