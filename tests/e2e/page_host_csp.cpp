// The page host over the policy probe pages in csp_page/, packed at build time.
#include "asset_table.h"
#include "page_host.h"

namespace quolvex {
const asset_table& csp_probe_asset_table() noexcept;
}  // namespace quolvex

int main(int argc, char** argv) {
    return run_page_host(argc, argv, quolvex::csp_probe_asset_table());
}
