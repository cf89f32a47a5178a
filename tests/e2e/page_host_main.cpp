// The page host over the built-in pages.
#include "asset_table.h"
#include "page_host.h"

int main(int argc, char** argv) {
    return run_page_host(argc, argv, quolvex::built_in_asset_table());
}
