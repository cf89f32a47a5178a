/*
 * Runs the client on the GTK application builder and exits with its result.
 */
#include "gtk_application.h"
#include "lib.h"

int main() { quolvex::run(quolvex::gtk::make_application_builder()); }
