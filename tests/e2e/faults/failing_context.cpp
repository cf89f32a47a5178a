// The client with a context creation that fails: the client's own start-up, given
// its GTK shell and a context factory that fails. Nothing in the client's code or
// its release build knows about this executable.
#include "application_context.h"
#include "gtk_application.h"
#include "lib.h"

int main() {
    quolvex::run(quolvex::gtk::make_application_builder(),
                 []() -> quolvex::result<quolvex::application_context> {
                     return quolvex::error{
                         quolvex::error_kind::invalid_input,
                         "the compiled-in configuration could not be read (injected failure)"};
                 });
}
