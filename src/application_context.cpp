#include "application_context.h"

#include "config_constants.h"
#include "default_icon_pixels.h"

namespace quolvex {
namespace {

template <class Texts>
std::vector<std::string> owned_texts(const Texts& texts) {
    return {texts.begin(), texts.end()};
}

std::optional<std::string> owned_text(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    return std::string(*text);
}

app_config build_app_config() {
    namespace data = config_data;
    app_config config;
    config.product_name = data::product_name;
    config.version = data::version;
    config.identifier = data::identifier;
    for (const auto& window : data::windows) {
        config.windows.push_back(window_config{std::string(window.label), std::string(window.title),
                                               std::string(window.url), window.width,
                                               window.height});
    }

    auto& security = config.security;
    security.content_security_policy = owned_text(data::content_security_policy);
    security.development_content_security_policy =
        owned_text(data::development_content_security_policy);
    security.csp_modification_disabled = {data::csp_modification_disabled.begin(),
                                          data::csp_modification_disabled.end()};
    for (const auto& [name, value] : data::extra_headers) {
        security.extra_headers.emplace_back(name, value);
    }
    security.freeze_prototype = data::freeze_prototype;
    security.local_file_scheme = {data::local_file_scheme_enabled,
                                  owned_texts(data::local_file_scheme_allowed_paths)};
    security.message_pattern =
        data::message_pattern_isolated ? message_pattern::isolated : message_pattern::direct;
    security.capabilities = owned_texts(data::capabilities);

    config.flags = {data::tray_icon, data::private_platform_interfaces, data::global_page_api};

    config.build = {std::string(data::frontend_dir),
                    owned_text(data::development_url),
                    owned_text(data::before_development_command),
                    owned_text(data::before_build_command),
                    owned_text(data::before_bundle_command),
                    owned_texts(data::features),
                    owned_texts(data::additional_watch_folders)};
    config.bundle.icons = owned_texts(data::bundle_icons);
    for (const auto& [name, settings] : data::extensions) config.extensions.emplace(name, settings);
    return config;
}

}  // namespace

rgba_image default_icon() noexcept {
    return {config_data::default_icon_size, config_data::default_icon_size,
            config_data::default_icon_rgba()};
}

result<application_context> create_context(asset_table assets) {
    // 1. The application configuration.
    app_config config = build_app_config();

    // 2. The asset table in an allocation of its own.
    auto shared_assets = std::make_shared<const asset_table>(std::move(assets));

    // 3. The package information. The version is a constant that always parses;
    // a failure would be a broken build and ends start-up like any other.
    auto version = parse_semantic_version(config_data::version);
    if (!version) return std::move(version).error();
    package_info package{std::string(config_data::product_name), std::move(version).value(),
                         config_data::authors, config_data::description, config_data::package_name};

    // 4. The command groups and the access authority.
    auto access = make_client_access_authority();
    if (!access) return std::move(access).error();

    // 5. Assembly, with the default icon.
    return application_context{std::move(config), std::move(shared_assets), default_icon(),
                               std::move(package), std::move(access).value()};
}

}  // namespace quolvex
