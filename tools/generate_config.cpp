// Turns config/quolvex.conf.json into a header of constants, so that the client
// reads no configuration file at run time.
//
// Usage: generate_config <config.json> <output.h> <expected identifier> <expected version>
//
// The identifier and version are also known to the build (packaging, the
// project version); the generator refuses to write a header when they disagree
// with the file, so the two cannot drift apart. Every key is checked: an unknown
// or mistyped key stops the build instead of being silently ignored.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

// Rejects keys the generator does not know, naming the section they were found in.
void expect_keys(const json& object, const std::string& where, std::set<std::string> known) {
    if (!object.is_object()) fail(where + " must be an object");
    for (const auto& [key, value] : object.items()) {
        if (!known.contains(key)) fail("unknown key \"" + key + "\" in " + where);
    }
    for (const auto& key : known) {
        if (!object.contains(key)) fail("missing key \"" + key + "\" in " + where);
    }
}

const std::string& text(const json& object, const std::string& key, const std::string& where) {
    const auto& value = object.at(key);
    if (!value.is_string()) fail(where + "." + key + " must be a string");
    return value.get_ref<const std::string&>();
}

bool flag(const json& object, const std::string& key, const std::string& where) {
    const auto& value = object.at(key);
    if (!value.is_boolean()) fail(where + "." + key + " must be true or false");
    return value.get<bool>();
}

// A C++ string literal; octal escapes are always three digits, so the next
// character can never be read as part of an escape.
std::string literal(std::string_view value) {
    std::string out = "\"";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7f || c == '?') {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string optional_text(const json& object, const std::string& key, const std::string& where) {
    const auto& value = object.at(key);
    if (value.is_null()) return "std::nullopt";
    if (!value.is_string()) fail(where + "." + key + " must be a string or null");
    return "std::string_view{" + literal(value.get<std::string>()) + "}";
}

std::string text_array(const json& object, const std::string& key, const std::string& where) {
    const auto& value = object.at(key);
    if (!value.is_array()) fail(where + "." + key + " must be a list of strings");
    std::string items;
    for (const auto& item : value) {
        if (!item.is_string()) fail(where + "." + key + " must be a list of strings");
        items += literal(item.get<std::string>()) + ", ";
    }
    return "std::array<std::string_view, " + std::to_string(value.size()) + ">{" + items + "}";
}

void write_header(const json& config, std::ostream& out, const std::string& expected_identifier,
                  const std::string& expected_version) {
    expect_keys(config, "the configuration",
                {"identity", "package", "app", "build", "bundle", "extensions"});

    const auto& identity = config.at("identity");
    expect_keys(identity, "identity", {"product_name", "version", "identifier"});
    const auto& identifier = text(identity, "identifier", "identity");
    const auto& version = text(identity, "version", "identity");
    if (identifier != expected_identifier) {
        fail("identity.identifier is \"" + identifier + "\" but the build uses \"" +
             expected_identifier + "\"");
    }
    if (version != expected_version) {
        fail("identity.version is \"" + version + "\" but the build uses \"" + expected_version +
             "\"");
    }

    const auto& package = config.at("package");
    expect_keys(package, "package", {"name", "description", "authors"});

    const auto& app = config.at("app");
    expect_keys(
        app, "app",
        {"windows", "security", "tray_icon", "private_platform_interfaces", "global_page_api"});
    const auto& windows = app.at("windows");
    if (!windows.is_array()) fail("app.windows must be a list");
    std::string window_items;
    for (const auto& window : windows) {
        expect_keys(window, "a window of app.windows",
                    {"label", "title", "url", "width", "height"});
        if (!window.at("width").is_number() || !window.at("height").is_number()) {
            fail("a window's width and height must be numbers");
        }
        window_items += "window_data{" + literal(text(window, "label", "window")) + ", " +
                        literal(text(window, "title", "window")) + ", " +
                        literal(text(window, "url", "window")) + ", " +
                        std::to_string(window.at("width").get<double>()) + ", " +
                        std::to_string(window.at("height").get<double>()) + "}, ";
    }

    const auto& security = app.at("security");
    expect_keys(security, "app.security",
                {"content_security_policy", "development_content_security_policy",
                 "csp_modification_disabled", "extra_headers", "freeze_prototype",
                 "local_file_scheme", "message_pattern", "capabilities"});
    const auto& headers = security.at("extra_headers");
    if (!headers.is_object()) fail("app.security.extra_headers must be an object");
    std::string header_items;
    for (const auto& [name, value] : headers.items()) {
        if (!value.is_string()) fail("an extra header's value must be a string");
        header_items +=
            "text_pair{" + literal(name) + ", " + literal(value.get<std::string>()) + "}, ";
    }
    const auto& file_scheme = security.at("local_file_scheme");
    expect_keys(file_scheme, "app.security.local_file_scheme", {"enabled", "allowed_paths"});
    const auto& pattern = text(security, "message_pattern", "app.security");
    if (pattern != "direct" && pattern != "isolated") {
        fail("app.security.message_pattern must be \"direct\" or \"isolated\"");
    }

    const auto& build = config.at("build");
    expect_keys(
        build, "build",
        {"frontend_dir", "development_url", "before_development_command", "before_build_command",
         "before_bundle_command", "features", "additional_watch_folders"});

    const auto& bundle = config.at("bundle");
    expect_keys(bundle, "bundle", {"icons"});

    const auto& extensions = config.at("extensions");
    if (!extensions.is_object()) fail("extensions must be an object");
    std::string extension_items;
    for (const auto& [name, settings] : extensions.items()) {
        extension_items += "text_pair{" + literal(name) + ", " + literal(settings.dump()) + "}, ";
    }

    const auto count = [](const json& list) { return std::to_string(list.size()); };
    out << std::boolalpha
        << "// Generated from config/quolvex.conf.json by tools/generate_config.cpp; do not edit.\n"
           "#pragma once\n"
           "#include <array>\n#include <optional>\n#include <string_view>\n\n"
           "namespace quolvex::config_data {\n\n"
           "struct text_pair {\n    std::string_view first;\n    std::string_view second;\n};\n"
           "struct window_data {\n    std::string_view label, title, url;\n"
           "    double width, height;\n};\n\n"
        << "inline constexpr std::string_view product_name = "
        << literal(text(identity, "product_name", "identity")) << ";\n"
        << "inline constexpr std::string_view version = " << literal(version) << ";\n"
        << "inline constexpr std::string_view identifier = " << literal(identifier) << ";\n"
        << "inline constexpr std::string_view package_name = "
        << literal(text(package, "name", "package")) << ";\n"
        << "inline constexpr std::string_view description = "
        << literal(text(package, "description", "package")) << ";\n"
        << "inline constexpr std::string_view authors = "
        << literal(text(package, "authors", "package")) << ";\n\n"
        << "inline constexpr std::array<window_data, " << count(windows) << "> windows{"
        << window_items << "};\n"
        << "inline constexpr std::optional<std::string_view> content_security_policy = "
        << optional_text(security, "content_security_policy", "app.security") << ";\n"
        << "inline constexpr std::optional<std::string_view> development_content_security_policy = "
        << optional_text(security, "development_content_security_policy", "app.security") << ";\n"
        << "inline constexpr auto csp_modification_disabled = "
        << text_array(security, "csp_modification_disabled", "app.security") << ";\n"
        << "inline constexpr std::array<text_pair, " << count(headers) << "> extra_headers{"
        << header_items << "};\n"
        << "inline constexpr bool freeze_prototype = "
        << flag(security, "freeze_prototype", "app.security") << ";\n"
        << "inline constexpr bool local_file_scheme_enabled = "
        << flag(file_scheme, "enabled", "local_file_scheme") << ";\n"
        << "inline constexpr auto local_file_scheme_allowed_paths = "
        << text_array(file_scheme, "allowed_paths", "local_file_scheme") << ";\n"
        << "inline constexpr bool message_pattern_isolated = " << (pattern == "isolated") << ";\n"
        << "inline constexpr auto capabilities = "
        << text_array(security, "capabilities", "app.security") << ";\n"
        << "inline constexpr bool tray_icon = " << flag(app, "tray_icon", "app") << ";\n"
        << "inline constexpr bool private_platform_interfaces = "
        << flag(app, "private_platform_interfaces", "app") << ";\n"
        << "inline constexpr bool global_page_api = " << flag(app, "global_page_api", "app")
        << ";\n\n"
        << "inline constexpr std::string_view frontend_dir = "
        << literal(text(build, "frontend_dir", "build")) << ";\n"
        << "inline constexpr std::optional<std::string_view> development_url = "
        << optional_text(build, "development_url", "build") << ";\n"
        << "inline constexpr std::optional<std::string_view> before_development_command = "
        << optional_text(build, "before_development_command", "build") << ";\n"
        << "inline constexpr std::optional<std::string_view> before_build_command = "
        << optional_text(build, "before_build_command", "build") << ";\n"
        << "inline constexpr std::optional<std::string_view> before_bundle_command = "
        << optional_text(build, "before_bundle_command", "build") << ";\n"
        << "inline constexpr auto features = " << text_array(build, "features", "build") << ";\n"
        << "inline constexpr auto additional_watch_folders = "
        << text_array(build, "additional_watch_folders", "build") << ";\n\n"
        << "inline constexpr auto bundle_icons = " << text_array(bundle, "icons", "bundle") << ";\n"
        << "// Extension name to its settings as JSON text.\n"
        << "inline constexpr std::array<text_pair, " << count(extensions) << "> extensions{"
        << extension_items << "};\n\n"
        << "}  // namespace quolvex::config_data\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: generate_config <config.json> <output.h> <identifier> <version>\n";
        return 2;
    }
    try {
        std::ifstream input(argv[1]);
        if (!input) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        const json config = json::parse(input);
        std::ostringstream header;
        write_header(config, header, argv[3], argv[4]);
        std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
        output << header.str();
        if (!output) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& failure) {
        std::cerr << argv[1] << ": " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
