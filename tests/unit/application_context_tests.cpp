#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application_context.h"

namespace quolvex {
namespace {

class context_test : public testing::Test {
protected:
    static void SetUpTestSuite() { context_ = new application_context(create_context({}).value()); }
    static void TearDownTestSuite() {
        delete context_;
        context_ = nullptr;
    }
    static application_context* context_;
};
application_context* context_test::context_ = nullptr;

TEST_F(context_test, carries_the_identity_and_the_package_information) {
    const auto& config = context_->config;
    EXPECT_EQ(config.product_name, "Quolvex");
    EXPECT_EQ(config.version, "0.1.3");
    EXPECT_EQ(config.identifier, "com.quolvex.desktop");

    const auto& package = context_->package;
    EXPECT_EQ(package.name, "Quolvex");
    EXPECT_EQ(package.version, (semantic_version{0, 1, 3, {}, {}}));
    EXPECT_EQ(package.authors, "Quolvex");
    EXPECT_EQ(package.description, "Quolvex desktop client");
    EXPECT_EQ(package.package_name, "quolvex-desktop");
}

TEST_F(context_test, carries_the_thin_configuration) {
    const auto& config = context_->config;
    EXPECT_TRUE(config.windows.empty());

    const auto& security = config.security;
    ASSERT_TRUE(security.content_security_policy);
    EXPECT_EQ(*security.content_security_policy,
              "default-src 'self'; style-src 'self'; img-src 'self' data:; script-src 'self'");
    EXPECT_EQ(security.content_security_policy->size(), 77u);
    EXPECT_FALSE(security.development_content_security_policy);
    EXPECT_TRUE(security.csp_modification_disabled.empty());
    EXPECT_TRUE(security.extra_headers.empty());
    EXPECT_FALSE(security.freeze_prototype);
    EXPECT_FALSE(security.local_file_scheme.enabled);
    EXPECT_TRUE(security.local_file_scheme.allowed_paths.empty());
    EXPECT_EQ(security.message_pattern, message_pattern::direct);
    EXPECT_TRUE(security.capabilities.empty());

    EXPECT_FALSE(config.flags.tray_icon);
    EXPECT_FALSE(config.flags.private_platform_interfaces);
    EXPECT_FALSE(config.flags.global_page_api);

    EXPECT_EQ(config.build.frontend_dir, "../frontend");
    EXPECT_FALSE(config.build.development_url);
    EXPECT_FALSE(config.build.before_development_command);
    EXPECT_FALSE(config.build.before_build_command);
    EXPECT_FALSE(config.build.before_bundle_command);
    EXPECT_TRUE(config.build.features.empty());
    EXPECT_TRUE(config.build.additional_watch_folders.empty());
    EXPECT_EQ(config.bundle.icons, std::vector<std::string>{"icons/icon.icns"});
    EXPECT_TRUE(config.extensions.empty());
}

TEST_F(context_test, holds_an_access_authority_that_grants_nothing) {
    EXPECT_FALSE(context_->access.command_groups().empty());
    EXPECT_TRUE(context_->access.allowed_commands().empty());
    EXPECT_TRUE(context_->access.denied_commands().empty());
    const auto& key = context_->access.invocation_key().text();
    EXPECT_EQ(
        context_->access.decide({"quolvex://localhost/", "plugin:application|name", key}).message,
        "Command plugin:application|name not allowed by ACL");
}

TEST_F(context_test, keeps_the_asset_table_and_refers_to_the_icon_in_place) {
    ASSERT_NE(context_->assets, nullptr);
    EXPECT_EQ(context_->default_icon.rgba.data(), default_icon().rgba.data());
}

}  // namespace
}  // namespace quolvex
