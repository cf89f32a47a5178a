// The client with a context creation that fails: the client's own start-up, given
// its GTK shell and a context factory that throws. Nothing in the client's code or
// its release build knows about this executable.
#include <stdexcept>

#include "application_context.h"
#include "gtk_application.h"
#include "lib.h"

int main() {
    quolvex::run(quolvex::gtk::make_application_builder(), []() -> quolvex::application_context {
        throw std::runtime_error(
            "the compiled-in configuration could not be read (injected failure)");
    });
}
