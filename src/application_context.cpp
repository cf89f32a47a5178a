#include "application_context.h"

namespace quolvex {

application_context create_context(asset_table assets) {
    app_config config;
    config.security.content_security_policy =
        "default-src 'self'; style-src 'self'; img-src 'self' data:; script-src 'self'";
    return application_context{std::move(config),
                               std::make_shared<const asset_table>(std::move(assets))};
}

}  // namespace quolvex
