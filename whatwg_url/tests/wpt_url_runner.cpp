// Runs web-platform-tests URL vectors against the parser.
//
//   wpt_url_runner <urltestdata.json | toascii.json>
//
// Prints one line per failing case, naming its input, then "N passed, N failed".
// Exits 0 when every case passes, 1 when any fails, and 77 (skipped) when the
// vector file does not exist.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "whatwg/url.h"

namespace {

using nlohmann::json;

// The vectors hold lone UTF-16 surrogates as \u escapes, which a browser
// turns into U+FFFD when it converts them to a USVString. The JSON library
// rejects them, so do the same conversion on the text first.
std::string replace_lone_surrogates(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto escape_at = [&](std::size_t i, unsigned& value) {
        if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
        value = static_cast<unsigned>(std::stoul(text.substr(i + 2, 4), nullptr, 16));
        return true;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned value = 0;
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != 'u') {
            out.append(text, i, 2);
            ++i;
            continue;
        }
        if (!escape_at(i, value)) {
            out.push_back(text[i]);
            continue;
        }
        unsigned next = 0;
        if (value >= 0xD800 && value <= 0xDBFF && escape_at(i + 6, next) && next >= 0xDC00 &&
            next <= 0xDFFF) {
            out.append(text, i, 12);
            i += 11;
        } else if (value >= 0xD800 && value <= 0xDFFF) {
            out += "\\uFFFD";
            i += 5;
        } else {
            out.append(text, i, 6);
            i += 5;
        }
    }
    return out;
}

std::string quoted(const std::string& text) {
    return json(text).dump(-1, ' ', true, json::error_handler_t::replace);
}

// One urltestdata case; returns a description of the first mismatch, or "".
std::string check_url_case(const json& test) {
    const std::string input = test.at("input");
    std::optional<whatwg::url> base;
    if (test.contains("base") && !test.at("base").is_null()) {
        auto parsed_base = whatwg::parse(test.at("base").get<std::string>());
        if (!parsed_base) {
            return test.value("failure", false) ? "" : "base failed to parse";
        }
        base = std::move(parsed_base).value();
    }
    const auto parsed = whatwg::parse(input, base ? &*base : nullptr);
    if (test.value("failure", false)) {
        return parsed ? "expected failure, got " + quoted(std::string(parsed->href())) : "";
    }
    if (!parsed)
        return std::string("unexpected failure: ") + std::string(whatwg::message(parsed.error()));
    const std::pair<const char*, std::string_view> fields[] = {
        {"href", parsed->href()},         {"protocol", parsed->protocol()},
        {"username", parsed->username()}, {"password", parsed->password()},
        {"host", parsed->host()},         {"hostname", parsed->hostname()},
        {"port", parsed->port()},         {"pathname", parsed->pathname()},
        {"search", parsed->search()},     {"hash", parsed->hash()},
    };
    for (const auto& [name, actual] : fields) {
        if (!test.contains(name)) continue;
        const std::string expected = test.at(name);
        if (expected != actual) {
            return std::string(name) + ": expected " + quoted(expected) + ", got " +
                   quoted(std::string(actual));
        }
    }
    return "";
}

// One toascii case, checked through a whole URL as browsers expose it.
std::string check_toascii_case(const json& test) {
    const std::string input = test.at("input");
    const auto parsed = whatwg::parse("https://" + input + "/x");
    if (test.at("output").is_null()) {
        return parsed ? "expected failure, got " + quoted(std::string(parsed->href())) : "";
    }
    const std::string expected = test.at("output");
    if (!parsed)
        return std::string("unexpected failure: ") + std::string(whatwg::message(parsed.error()));
    if (parsed->hostname() != expected || parsed->host() != expected ||
        parsed->pathname() != "/x") {
        return "expected host " + quoted(expected) + ", got " + quoted(std::string(parsed->host()));
    }
    return "";
}

int run(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: wpt_url_runner <urltestdata.json|toascii.json>\n";
        return 2;
    }
    const std::filesystem::path path = argv[1];
    if (!std::filesystem::exists(path)) {
        std::cout << "skipped: vector file " << path << " not found\n";
        return 77;
    }
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const json vectors = json::parse(replace_lone_surrogates(text.str()));

    int passed = 0;
    int failed = 0;
    for (const json& test : vectors) {
        if (!test.is_object()) continue;  // comments
        const std::string problem =
            test.contains("output") ? check_toascii_case(test) : check_url_case(test);
        if (problem.empty()) {
            ++passed;
            continue;
        }
        ++failed;
        std::cout << "FAIL " << quoted(test.at("input").get<std::string>());
        if (test.contains("base") && !test.at("base").is_null()) {
            std::cout << " base " << quoted(test.at("base").get<std::string>());
        }
        std::cout << ": " << problem << '\n';
    }
    std::cout << passed << " passed, " << failed << " failed\n";
    return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "wpt_url_runner: " << error.what() << '\n';
        return 1;
    }
}
