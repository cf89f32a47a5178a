#pragma once

#include "asset_table.h"

// Runs the page host (see page_host.cpp) over `assets` and returns its exit status.
int run_page_host(int argc, char** argv, const quolvex::asset_table& assets);
