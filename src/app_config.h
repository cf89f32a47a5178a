#pragma once

// The compiled-in application configuration, built by create_context from the
// constants generated out of config/quolvex.conf.json.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quolvex {

// A window the shell would open by itself at start. The list is empty: the one
// window comes from the setup hook.
struct window_config {
    std::string label;
    std::string title;
    std::string url;
    double width = 0;
    double height = 0;
};

// The scheme through which pages could load local files.
struct local_file_scheme_config {
    bool enabled = false;
    std::vector<std::string> allowed_paths;
};

// How invocations reach the shell: as the page sends them, or through an isolating frame.
enum class message_pattern { direct, isolated };

struct security_config {
    // Attached, extended with hashes and nonces, to every built-in HTML page.
    std::optional<std::string> content_security_policy;
    // A separate policy for development runs; none, so the one above always applies.
    std::optional<std::string> development_content_security_policy;
    // Directives the shell must leave as configured ("script-src", "style-src").
    std::set<std::string, std::less<>> csp_modification_disabled;
    // Extra headers of every successful built-in file response.
    std::vector<std::pair<std::string, std::string>> extra_headers;
    bool freeze_prototype = false;
    local_file_scheme_config local_file_scheme;
    quolvex::message_pattern message_pattern = message_pattern::direct;
    // Capabilities named by the configuration: none.
    std::vector<std::string> capabilities;
};

struct app_flags {
    bool tray_icon = false;
    bool private_platform_interfaces = false;
    // The shell's global page API object; pages get only the page bridge.
    bool global_page_api = false;
};

struct build_config {
    // The startup page's files, relative to the configuration's folder.
    std::string frontend_dir;
    std::optional<std::string> development_url;
    std::optional<std::string> before_development_command;
    std::optional<std::string> before_build_command;
    std::optional<std::string> before_bundle_command;
    std::vector<std::string> features;
    std::vector<std::string> additional_watch_folders;
};

struct bundle_config {
    std::vector<std::string> icons;
};

struct app_config {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<window_config> windows;
    security_config security;
    app_flags flags;
    build_config build;
    bundle_config bundle;
    // Extension name to its settings as JSON text.
    std::map<std::string, std::string, std::less<>> extensions;
};

}  // namespace quolvex
