#pragma once

#include <string>
#include <vector>

namespace quolvex::test {

// URIs handed to the system's default handler since the last clear.
std::vector<std::string>& launched_uris();

}  // namespace quolvex::test
