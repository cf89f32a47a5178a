// The client with a context creation that fails: this definition of
// create_context stands in for the library's at link time (the library's
// object file is then never pulled in), and main is the client's own. Nothing
// in the client's code or its release build knows about this executable.
#include <stdexcept>

#include "application_context.h"
#include "lib.h"

namespace quolvex {

application_context create_context(asset_table) {
    throw std::runtime_error("the compiled-in configuration could not be read (injected failure)");
}

}  // namespace quolvex

int main() {
    quolvex::run();
}
