#pragma once

// Everything the window shell is given at start. Built once on the context
// creation thread and never changed afterwards.

#include <memory>

#include "app_config.h"
#include "asset_table.h"

namespace quolvex {

struct application_context {
    app_config config;
    std::shared_ptr<const asset_table> assets;
};

// Assembles the context. A failure here is fatal for the creating thread and is
// reported by throwing; start-up turns it into the client's exit.
application_context create_context(asset_table assets);

}  // namespace quolvex
